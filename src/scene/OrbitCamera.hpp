#pragma once
// Circles a target (the player's car): left-drag turns it, the wheel zooms.
// As a chase camera its yaw also swings behind the car's heading; either way
// the eye stays above the ground (CameraFollow).

#include <functional>

#include <glm/vec2.hpp>

#include "scene/ICamera.hpp"

namespace ovra {

class OrbitCamera final : public ICamera {
public:
  static constexpr float kMinDistance = 3.0f;
  static constexpr float kMaxDistance = 100.0f;
  static constexpr float kMaxPitch = 1.5207964f; // just short of straight up or down
  static constexpr float kMouseSensitivity = 0.005f;

  OrbitCamera(float aspect, float fov, float near, float far, float distance, float yaw, float pitch);

  using ICamera::getCameraUniform;
  CameraUniform getCameraUniform(float aspect) override;
  void onEvent(const SDL_Event& event) override;
  void update(float dt) override;
  glm::vec3 getPosition() const override { return mPosition; }

  void setDistance(float distance);
  float getDistance() const { return mDistance; }
  float getYaw() const { return mYaw; }
  float getPitch() const { return mPitch; }
  const glm::mat4& getView() const { return mView; }

  /// Chasing: the yaw follows the heading (dragging still turns the camera
  /// while the button is held, the wheel still zooms).
  void setChase(bool chase) { mChase = chase; }
  bool isChasing() const { return mChase; }

  /// Where the camera looks; the origin while unset.
  std::function<glm::vec3()> mTargetProvider;
  /// Where the target is heading, for the chase camera; unset, it does not turn.
  std::function<glm::vec3()> mHeadingProvider;
  /// The ground's height at (x, z); unset, the eye may go anywhere.
  std::function<float(float x, float z)> mGroundHeightProvider;

private:
  void recomputeView();

  float mDistance;
  float mYaw;
  float mPitch;
  glm::vec3 mTarget{0.0f};
  glm::vec2 mLastMouse{0.0f};
  bool mDragging = false;
  bool mChase = false;
  glm::mat4 mView{1.0f};
  glm::mat4 mProjection{1.0f};
  glm::vec3 mPosition{0.0f};
};

} // namespace ovra
