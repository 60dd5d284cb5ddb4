#pragma once
// What the scene needs from a camera: the per-frame uniform record, input
// handling and a position. Also the camera uniform layout the shaders read.

#include <SDL3/SDL_events.h>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace ovra {

/// The camera block of the scene descriptor (std140, 280 bytes).
struct CameraUniform {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  glm::mat4 inverseView{1.0f};
  glm::mat4 inverseProjection{1.0f};
  glm::vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
  float near = 0.0f;
  float far = 0.0f;
};
static_assert(sizeof(CameraUniform) == 280);

/// Vulkan perspective: right-handed, depth 0..1, y flipped for clip space.
glm::mat4 vulkanPerspective(float fovDegrees, float aspect, float near, float far);
/// Right-handed look-at with +y up.
glm::mat4 lookAt(const glm::vec3& eye, const glm::vec3& centre);
/// Viewing direction for a yaw and pitch in radians (yaw 0 looks along -z).
glm::vec3 directionFromAngles(float yaw, float pitch);

class ICamera {
public:
  ICamera(float aspect, float fov, float near, float far) : mFov(fov), mNear(near), mFar(far), mAspect(aspect) {}
  virtual ~ICamera() = default;

  CameraUniform getCameraUniform() { return getCameraUniform(mAspect); }
  virtual CameraUniform getCameraUniform(float aspect) = 0;
  virtual void onEvent(const SDL_Event& event) = 0;
  virtual void update(float dt) = 0;
  virtual glm::vec3 getPosition() const = 0;

  float getFov() const { return mFov; }
  float getNear() const { return mNear; }
  float getFar() const { return mFar; }
  float getAspect() const { return mAspect; }

protected:
  /// The uniform for the current view and projection.
  CameraUniform makeUniform(const glm::mat4& view, const glm::mat4& projection, const glm::vec3& position) const;

  float mFov;
  float mNear;
  float mFar;
  float mAspect;
};

} // namespace ovra
