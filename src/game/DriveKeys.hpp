#pragma once
// The arrow keys the driver holds, and what they ask of the car.

#include <SDL3/SDL_events.h>

/// What the driver asks of the car: the front wheels' steering angle
/// (radians, positive turns left) and the wheels' target spin (rad/s,
/// positive rolls forward, 0 lets them roll freely).
struct DriveInput {
  float steerAngle = 0.0f;
  float wheelSpeed = 0.0f;

  bool operator==(const DriveInput&) const = default;
};

/// Keyboard and gamepad together: on each axis the input further from zero
/// wins, the keyboard's on a tie, so neither device can hold the other back.
DriveInput strongerInput(DriveInput keys, DriveInput pad);
/// R restarts the race, Backspace puts the car back on its wheels.
inline constexpr SDL_Keycode kRestartKey = SDLK_R;
inline constexpr SDL_Keycode kRecoverKey = SDLK_BACKSPACE;
inline bool isRaceKey(SDL_Keycode key) { return key == kRestartKey || key == kRecoverKey; }

struct DriveKeys {
  static constexpr float kSteerAngle = 0.785398f; ///< π/4, front wheels at full lock
  static constexpr float kWheelSpeed = 31.41593f; ///< 10π rad/s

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
