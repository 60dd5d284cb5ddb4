#pragma once
// What the driver asks of the car in one fixed step, whatever device it came
// from: the race simulation takes nothing else from the player.

namespace tarvik {

/// The front wheels at full lock, π/4 rad.
inline constexpr float kFullLock = 0.785398f;
/// The wheels' spin at full throttle, 10π rad/s.
inline constexpr float kFullSpin = 31.41593f;

/// The front wheels' steering angle (radians, positive turns left) and the
/// wheels' target spin (rad/s, positive rolls forward, 0 lets them roll
/// freely).
struct DriveInput {
  float steerAngle = 0.0f;
  float wheelSpeed = 0.0f;

  bool operator==(const DriveInput&) const = default;
};

/// Keyboard and gamepad together: on each axis the input further from zero
/// wins, the keyboard's on a tie, so neither device can hold the other back.
DriveInput strongerInput(DriveInput keys, DriveInput pad);

} // namespace tarvik
