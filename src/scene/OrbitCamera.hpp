#pragma once
// Circles a target (the player's car): left-drag turns it, the wheel zooms.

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

  /// Where the camera looks; the origin while unset.
  std::function<glm::vec3()> mTargetProvider;

private:
  void recomputeView();

  float mDistance;
  float mYaw;
  float mPitch;
  glm::vec3 mTarget{0.0f};
  glm::vec2 mLastMouse{0.0f};
  bool mDragging = false;
  glm::mat4 mView{1.0f};
  glm::mat4 mProjection{1.0f};
  glm::vec3 mPosition{0.0f};
};

} // namespace ovra
