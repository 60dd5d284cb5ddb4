#include "game/input/GamepadDrive.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <SDL3/SDL_init.h>

#include "base/Log.hpp"

namespace tarvik {

namespace {
constexpr float kAxisRange = 32767.0f;

/// A stick or trigger as a share of its full travel, zero inside the dead
/// zone. The rest is not rescaled: half way is half the input.
float deflection(Sint16 value, float deadZone) {
  const float share = std::clamp(static_cast<float>(value) / kAxisRange, -1.0f, 1.0f);
  return std::abs(share) < deadZone ? 0.0f : share;
}

const char* padName(SDL_Gamepad* pad) {
  const char* name = SDL_GetGamepadName(pad);
  return name != nullptr ? name : "unnamed gamepad";
}
} // namespace

DriveInput padDriveInput(Sint16 stickX, Sint16 rightTrigger, Sint16 leftTrigger) {
  const float forward = deflection(rightTrigger, kTriggerDeadZone);
  const float back = deflection(leftTrigger, kTriggerDeadZone);
  const float drive = back > 0.0f && back >= forward ? -back : forward;
  return {.steerAngle = -deflection(stickX, kStickDeadZone) * DriveKeys::kSteerAngle,
          .wheelSpeed = drive * DriveKeys::kWheelSpeed};
}

bool isGamepadDriveEvent(const SDL_Event& event) {
  if (event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN) {
    // Start opens the menu and Back recovers the car: no start.
    return event.gbutton.button != SDL_GAMEPAD_BUTTON_START && event.gbutton.button != SDL_GAMEPAD_BUTTON_BACK;
  }
  if (event.type != SDL_EVENT_GAMEPAD_AXIS_MOTION) {
    return false;
  }
  const bool trigger = event.gaxis.axis == SDL_GAMEPAD_AXIS_LEFT_TRIGGER ||
                       event.gaxis.axis == SDL_GAMEPAD_AXIS_RIGHT_TRIGGER;
  return deflection(event.gaxis.value, trigger ? kTriggerDeadZone : kStickDeadZone) != 0.0f;
}

GamepadDrive::GamepadDrive() {
  mReady = SDL_InitSubSystem(SDL_INIT_GAMEPAD);
  if (!mReady) {
    spdlog::warn("Gamepads unavailable ({}); the keyboard still drives.", SDL_GetError());
  }
  // The pads present now arrive as added events with the next poll.
}

GamepadDrive::~GamepadDrive() {
  for (SDL_Gamepad* pad : mPads) {
    SDL_CloseGamepad(pad);
  }
  if (mReady) {
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
  }
}

void GamepadDrive::open(SDL_JoystickID id) {
  if (std::ranges::any_of(mPads, [id](SDL_Gamepad* pad) { return SDL_GetGamepadID(pad) == id; })) {
    return;
  }
  SDL_Gamepad* pad = SDL_OpenGamepad(id);
  if (pad == nullptr) {
    spdlog::warn("Gamepad could not be opened: {}", SDL_GetError());
    return;
  }
  mPads.push_back(pad);
  spdlog::info("Gamepad connected: {}", padName(pad));
}

void GamepadDrive::close(SDL_JoystickID id) {
  const auto found = std::ranges::find_if(mPads, [id](SDL_Gamepad* pad) { return SDL_GetGamepadID(pad) == id; });
  if (found == mPads.end()) {
    return;
  }
  spdlog::info("Gamepad disconnected: {}", padName(*found));
  SDL_CloseGamepad(*found);
  mPads.erase(found);
}

void GamepadDrive::onEvent(const SDL_Event& event) {
  if (!mReady) {
    return;
  }
  switch (event.type) {
  case SDL_EVENT_GAMEPAD_ADDED: open(event.gdevice.which); break;
  case SDL_EVENT_GAMEPAD_REMOVED:
    close(event.gdevice.which);
    update();
    break;
  case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    if (event.gbutton.button == SDL_GAMEPAD_BUTTON_START) {
      mPresses.menu = true;
    } else if (event.gbutton.button == SDL_GAMEPAD_BUTTON_BACK) {
      mPresses.recover = true;
    }
    break;
  default: break;
  }
}

void GamepadDrive::update() {
  if (!mReady) {
    return;
  }
  // A pad pulled out while the UI held the input is still open here, but no
  // longer connected.
  for (size_t i = mPads.size(); i-- > 0;) {
    if (!SDL_GamepadConnected(mPads[i])) {
      close(SDL_GetGamepadID(mPads[i]));
    }
  }
  // One plugged in then: SDL has a pad we have not opened. Listing the pads
  // allocates, so it is done only in that case.
  if (mPads.empty() && SDL_HasGamepad()) {
    int count = 0;
    if (SDL_JoystickID* ids = SDL_GetGamepads(&count)) {
      for (int i = 0; i < count; ++i) {
        open(ids[i]);
      }
      SDL_free(ids);
    }
  }
  DriveInput input;
  for (SDL_Gamepad* pad : mPads) {
    input = strongerInput(input, padDriveInput(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTX),
                                               SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER),
                                               SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER)));
  }
  mInput = input;
}

PadPresses GamepadDrive::takePresses() { return std::exchange(mPresses, PadPresses{}); }

} // namespace tarvik
