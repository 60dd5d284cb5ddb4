/*
 * Keeps a flag for each held arrow key from SDL's key events and works out steering and wheel
 * speed from the flags on every call, so the order of the presses does not matter.
 */
#include "game/input/DriveKeys.hpp"

#include <cmath>

namespace tarvik {

void DriveKeys::onEvent(const SDL_Event& event) {
  bool pressed = false;
  if (event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat) {
    pressed = true;
  } else if (event.type != SDL_EVENT_KEY_UP) {
    // A repeated key-down ends here too; a key-up goes on with pressed still false.
    return;
  }
  switch (event.key.key) {
  case ovra::keys::kRight:
    keyRight = pressed;
    break;
  case ovra::keys::kLeft:
    keyLeft = pressed;
    break;
  case ovra::keys::kBack:
    keyDown = pressed;
    break;
  case ovra::keys::kForward:
    keyUp = pressed;
    break;
  default:
    break;
  }
}

float DriveKeys::steerAngle() const {
  float angle = 0.0f;
  if (keyLeft) {
    angle = kSteerAngle;
  }
  if (keyRight) {
    angle = -kSteerAngle;
  }
  return angle;
}

float DriveKeys::wheelSpeed() const {
  float speed = 0.0f;
  if (keyUp) {
    speed = kWheelSpeed;
  }
  if (keyDown) {
    speed = -kWheelSpeed;
  }
  return speed;
}

} // namespace tarvik
