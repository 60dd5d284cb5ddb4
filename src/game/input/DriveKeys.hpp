#pragma once
// The arrow keys the driver holds, and what they ask of the car.

#include <SDL3/SDL_events.h>

#include "game/race/DriveInput.hpp"
#include "wsi/KeyMap.hpp"

namespace tarvik {

struct DriveKeys {
  static constexpr float kSteerAngle = kFullLock;
  static constexpr float kWheelSpeed = kFullSpin;

  /// Key-down sets an arrow's flag, key-up clears it. Auto-repeated key-downs
  /// are ignored; key-ups are not checked for repeat, so a release always
  /// clears. Other keys and events change nothing.
  void onEvent(const SDL_Event& event);

  /// +kSteerAngle (left) or −kSteerAngle (right); right wins when both are held.
  float steerAngle() const;
  /// +kWheelSpeed (forward) or −kWheelSpeed (back); back wins when both are held.
  float wheelSpeed() const;
  DriveInput input() const { return {steerAngle(), wheelSpeed()}; }

  /// Lets go of every key, as if all were released.
  void release() { *this = DriveKeys{}; }

  bool keyUp = false;
  bool keyDown = false;
  bool keyLeft = false;
  bool keyRight = false;
};

} // namespace tarvik
