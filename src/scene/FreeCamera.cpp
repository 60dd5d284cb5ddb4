/*
 * Turns key and mouse events into a position and two angles, and builds the view matrix from them.
 * onEvent applies mouse motion at once but only notes which keys are held; update later turns
 * those into movement scaled by the elapsed time. The projection is rebuilt for the aspect passed
 * to getCameraUniform.
 */
#include "scene/FreeCamera.hpp"

#include <algorithm>
#include <cmath>

#include "wsi/KeyMap.hpp"

namespace ovra {

bool FreeCamera::sMouseLook = false;

FreeCamera::FreeCamera(float aspect, float fov, float near, float far) : ICamera(aspect, fov, near, far) {
  mProjection = vulkanPerspective(mFov, aspect, mNear, mFar);
}

CameraUniform FreeCamera::getCameraUniform(float aspect) {
  mProjection = vulkanPerspective(mFov, aspect, mNear, mFar);
  return makeUniform(mView, mProjection, mPosition);
}

bool* FreeCamera::keyFlag(SDL_Scancode scancode) {
  switch (scancode) {
  case keys::kFlyForward: return &mKeyW;
  case keys::kFlyLeft: return &mKeyA;
  case keys::kFlyBack: return &mKeyS;
  case keys::kFlyRight: return &mKeyD;
  case keys::kFlyDown: return &mKeyQ;
  case keys::kFlyUp: return &mKeyE;
  default: return nullptr;
  }
}

void FreeCamera::onEvent(const SDL_Event& event) {
  switch (event.type) {
  case SDL_EVENT_KEY_DOWN:
    if (bool* flag = keyFlag(event.key.scancode); flag != nullptr && !event.key.repeat) {
      *flag = true;
    }
    break;
  case SDL_EVENT_KEY_UP:
    if (bool* flag = keyFlag(event.key.scancode)) {
      *flag = false;
    }
    break;
  case SDL_EVENT_MOUSE_BUTTON_DOWN:
    if (event.button.button == SDL_BUTTON_LEFT) {
      sMouseLook = true;
    }
    break;
  case SDL_EVENT_MOUSE_BUTTON_UP:
    if (event.button.button == SDL_BUTTON_LEFT) {
      sMouseLook = false;
    }
    break;
  case SDL_EVENT_MOUSE_MOTION:
    // The last position is kept even without the button, so pressing it
    // later does not make the view jump.
    if (sMouseLook) {
      mYaw += kMouseSensitivity * (event.motion.x - mLastMouse.x);
      // Subtracted because window y grows downwards: moving the mouse up 100 pixels raises the
      // pitch by 0.5 radians. The limit stops about 0.01 short of straight up or down.
      mPitch = std::clamp(mPitch - kMouseSensitivity * (event.motion.y - mLastMouse.y), -kMaxPitch, kMaxPitch);
    }
    recomputeView();
    mLastMouse = {event.motion.x, event.motion.y};
    break;
  default: break;
  }
}

void FreeCamera::update(float dt) {
  if (!(mKeyW || mKeyA || mKeyS || mKeyD || mKeyQ || mKeyE)) {
    return;
  }
  // Pitch is left out, so flying forward keeps the height even when looking down. At yaw 0 forward
  // is -z and right is +x.
  const glm::vec3 forward(std::sin(mYaw), 0.0f, -std::cos(mYaw));
  const glm::vec3 right(std::cos(mYaw), 0.0f, std::sin(mYaw));
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  auto axis = [](bool positive, bool negative) { return float(positive) - float(negative); };
  // Not normalised: diagonals are faster, opposite keys cancel.
  const glm::vec3 v = forward * axis(mKeyW, mKeyS) + right * axis(mKeyD, mKeyA) + up * axis(mKeyE, mKeyQ);
  mPosition += v * kSpeed * dt;
  recomputeView();
}

void FreeCamera::setPosition(const glm::vec3& position) {
  mPosition = position;
  recomputeView();
}

// setYaw and setPitch do not call this; their angles reach the view with the next setPosition, key
// movement or mouse motion.
void FreeCamera::recomputeView() { mView = lookAt(mPosition, mPosition + directionFromAngles(mYaw, mPitch)); }

} // namespace ovra
