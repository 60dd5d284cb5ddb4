#include "scene/CameraFollow.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovra {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
} // namespace

std::optional<float> CameraFollow::yawBehind(const glm::vec3& forward) {
  const float horizontal = std::hypot(forward.x, forward.z);
  const float length = std::hypot(horizontal, forward.y);
  if (length == 0.0f || horizontal < kMinHorizontalHeading * length) {
    return std::nullopt;
  }
  // The orbit offset is (sin yaw, ., -cos yaw); behind the car it points
  // along -forward.
  return std::atan2(-forward.x, forward.z);
}

float CameraFollow::followYaw(float yaw, float target, float dt) {
  // The gap brought into [-pi, pi): the shorter way round.
  float gap = std::fmod(target - yaw + kPi, kTwoPi);
  if (gap < 0.0f) {
    gap += kTwoPi;
  }
  gap -= kPi;
  const float share = 1.0f - std::exp(-kFollowRate * std::max(dt, 0.0f));
  return yaw + gap * share;
}

glm::vec3 CameraFollow::keepClear(const glm::vec3& eye, float groundHeight) {
  return {eye.x, std::max(eye.y, groundHeight + kClearance), eye.z};
}

} // namespace ovra
