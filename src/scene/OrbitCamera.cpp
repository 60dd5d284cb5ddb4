/*
 * Keeps the eye at a distance, yaw and pitch around a target: input and the chase change those
 * three, and recomputeView turns them into a position and a view. Events recompute at once, and
 * update does so each frame because the providers' answers can change without any input.
 * getCameraUniform rebuilds just the projection and uses the stored view, so update should run
 * before it.
 */
#include "scene/OrbitCamera.hpp"

#include <algorithm>

#include <SDL3/SDL_version.h>

#include "scene/CameraFollow.hpp"

namespace ovra {

namespace {
// Whole wheel clicks where SDL reports them (3.4 and later), the fractional
// amount otherwise; for a mouse wheel both are the same number of clicks.
float wheelStep(const SDL_MouseWheelEvent& wheel) {
#if SDL_VERSION_ATLEAST(3, 4, 0)
  if (wheel.integer_y != 0) {
    return static_cast<float>(wheel.integer_y);
  }
#endif
  return wheel.y;
}
} // namespace

OrbitCamera::OrbitCamera(float aspect, float fov, float near, float far, float distance, float yaw, float pitch)
    : ICamera(aspect, fov, near, far), mDistance(distance), mYaw(yaw), mPitch(pitch) {
  mProjection = vulkanPerspective(mFov, aspect, mNear, mFar);
  recomputeView();
}

CameraUniform OrbitCamera::getCameraUniform(float aspect) {
  mAspect = aspect;
  mProjection = vulkanPerspective(mFov, aspect, mNear, mFar);
  return makeUniform(mView, mProjection, mPosition);
}

void OrbitCamera::onEvent(const SDL_Event& event) {
  switch (event.type) {
  case SDL_EVENT_MOUSE_BUTTON_DOWN:
    if (event.button.button == SDL_BUTTON_LEFT) {
      mDragging = true;
      mLastMouse = {event.button.x, event.button.y};
    }
    break;
  case SDL_EVENT_MOUSE_BUTTON_UP:
    if (event.button.button == SDL_BUTTON_LEFT) {
      mDragging = false;
    }
    break;
  case SDL_EVENT_MOUSE_MOTION:
    if (mDragging) {
      // Dragging 100 pixels to the right adds 0.5 radians of yaw; dragging down lowers the pitch.
      // The clamp keeps the view off the vertical, where lookAt has no sideways axis.
      mYaw += kMouseSensitivity * (event.motion.x - mLastMouse.x);
      mPitch = std::clamp(mPitch - kMouseSensitivity * (event.motion.y - mLastMouse.y), -kMaxPitch, kMaxPitch);
      mLastMouse = {event.motion.x, event.motion.y};
      recomputeView();
    }
    break;
  case SDL_EVENT_MOUSE_WHEEL: {
    const float step = wheelStep(event.wheel);
    // A positive step moves closer: from a distance of 4, two clicks stop at 3.
    mDistance = std::clamp(mDistance - step, kMinDistance, kMaxDistance);
    recomputeView();
    break;
  }
  default: break;
  }
}

void OrbitCamera::update(float dt) {
  // A drag in progress wins; once released, the camera swings back behind.
  if (mChase && !mDragging && mHeadingProvider) {
    // An empty result means there is no yaw to follow, so the current one stays.
    if (const auto behind = CameraFollow::yawBehind(mHeadingProvider())) {
      mYaw = CameraFollow::followYaw(mYaw, *behind, dt);
    }
  }
  recomputeView();
}

void OrbitCamera::setDistance(float distance) {
  mDistance = std::clamp(distance, kMinDistance, kMaxDistance);
  recomputeView();
}

void OrbitCamera::recomputeView() {
  const glm::vec3 target = mTargetProvider ? mTargetProvider() : mTarget;
  mPosition = target + mDistance * directionFromAngles(mYaw, mPitch);
  if (mGroundHeightProvider) {
    // This may move the eye, so the view is built afterwards, from the final position.
    mPosition = CameraFollow::keepClear(mPosition, mGroundHeightProvider(mPosition.x, mPosition.z));
  }
  mView = lookAt(mPosition, target);
}

} // namespace ovra
