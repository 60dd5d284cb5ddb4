#pragma once
// A fly-through camera for developers: W A S D move, Q E sink and rise, the
// mouse looks around while the left button is held.

#include <glm/vec2.hpp>

#include "scene/ICamera.hpp"

namespace ovra {

class FreeCamera final : public ICamera {
public:
  static constexpr float kSpeed = 15.0f; // units per second
  static constexpr float kMaxPitch = 1.5607964f;
  static constexpr float kMouseSensitivity = 0.005f;

  FreeCamera(float aspect, float fov, float near, float far);

  using ICamera::getCameraUniform;
  CameraUniform getCameraUniform(float aspect) override;
  void onEvent(const SDL_Event& event) override;
  void update(float dt) override;
  glm::vec3 getPosition() const override { return mPosition; }

  void setYaw(float yaw) { mYaw = yaw; }
  void setPitch(float pitch) { mPitch = pitch; }
  void setPosition(const glm::vec3& position);
  float getYaw() const { return mYaw; }
  float getPitch() const { return mPitch; }
  const glm::mat4& getView() const { return mView; }

  /// Mouse look is one flag for every free camera, so a button held while
  /// the camera is swapped keeps looking.
  static bool sMouseLook;

private:
  void recomputeView();
  bool* keyFlag(SDL_Scancode scancode);

  glm::vec2 mLastMouse{0.0f};
  float mYaw = 0.0f;
  float mPitch = 0.0f;
  glm::vec3 mPosition{0.0f};
  bool mKeyW = false;
  bool mKeyA = false;
  bool mKeyS = false;
  bool mKeyD = false;
  bool mKeyQ = false;
  bool mKeyE = false;
  glm::mat4 mView{1.0f};
  glm::mat4 mProjection{1.0f};
};

} // namespace ovra
