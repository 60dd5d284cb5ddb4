#pragma once
// What keeps the orbit camera on the car beyond circling it: a yaw that
// trails the car's heading (the chase camera), and an eye kept a little above
// the ground so the camera never ends up inside a hill looking at its
// underside. Pure arithmetic, apart from the camera so it can be tested.

#include <functional>
#include <optional>

#include <glm/vec3.hpp>

namespace ovra {

class CameraFollow {
public:
  /// Metres the eye keeps above the ground under it.
  static constexpr float kClearance = 1.0f;
  /// How fast the chase camera swings behind the car: the share of the
  /// remaining turn made per second is 1 - e^-rate (about 95 % in a second).
  static constexpr float kFollowRate = 3.0f;
  /// A heading this close to straight up or down (sine of the angle to the
  /// horizontal) says nothing about where behind is.
  static constexpr float kMinHorizontalHeading = 0.1f;

  /// The orbit yaw that puts the camera behind a car heading along `forward`
  /// (yaw 0 puts it on the +z side), or nothing when the heading is nearly
  /// vertical (a car on its nose).
  static std::optional<float> yawBehind(const glm::vec3& forward);

  /// `yaw` turned towards `target` by the shorter way round, by the share of
  /// the gap that `dt` seconds at kFollowRate close. The result stays near
  /// `yaw` (no jump of a full turn), so an unwrapped yaw stays continuous.
  static float followYaw(float yaw, float target, float dt);

  /// `eye` raised to kClearance above `groundHeight` where it is lower.
  static glm::vec3 keepClear(const glm::vec3& eye, float groundHeight);
};

} // namespace ovra
