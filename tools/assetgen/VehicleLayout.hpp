#pragma once
// Where the game puts the car, and how it draws the model over it. The
// physics builds a box chassis and four cylinder wheels around the chassis
// centre; the renderer draws the body at
//   chassis * translate(kBodyOffset) * scale(kModelScale)
// and each wheel mesh at its wheel body's pose lifted by kWheelLift, scaled
// by kModelScale about the wheel node's origin. The model is built in the
// coordinates these formulas expect, so that body and wheels line up with
// the bodies that the physics simulates.

#include <glm/vec3.hpp>

#include <array>
#include <string_view>

namespace assetgen::vehicle {

inline constexpr float kModelScale = 1.5f;
inline const glm::vec3 kBodyOffset{0.0f, -0.825f, 0.021f};
inline constexpr float kWheelLift = 0.15f;

inline const glm::vec3 kChassisHalfExtents{0.9f, 0.2f, 2.0f};
inline constexpr float kWheelRadius = 0.3f;
/// A wheel's centre hangs this far below its attachment point at rest.
inline constexpr float kSuspensionDrop = 0.5f;

struct WheelSlot {
  std::string_view node;
  /// Attachment point relative to the chassis centre.
  glm::vec3 offset;
};

inline const std::array<WheelSlot, 4> kWheels{{
    {"wheel_FR", {-0.9f, -0.2f, 1.4f}},
    {"wheel_FL", {0.9f, -0.2f, 1.4f}},
    {"wheel_RR", {-0.9f, -0.2f, -1.4f}},
    {"wheel_RL", {0.9f, -0.2f, -1.4f}},
}};

/// Wheel centre relative to the chassis centre at rest.
inline glm::vec3 wheelCentre(const WheelSlot& slot) { return slot.offset + glm::vec3(0.0f, -kSuspensionDrop, 0.0f); }

/// Model-space position of a wheel node: where the body drawing puts the
/// point at which the wheel itself is drawn (its physical centre plus lift).
inline glm::vec3 wheelNodePosition(const WheelSlot& slot) {
  return (wheelCentre(slot) + glm::vec3(0.0f, kWheelLift, 0.0f) - kBodyOffset) / kModelScale;
}

/// Radius of the wheel mesh: drawn kModelScale times larger and kWheelLift
/// higher than the physical wheel, its tyre touches the ground where the
/// physical one does.
inline constexpr float kWheelMeshRadius = (kWheelRadius + kWheelLift) / kModelScale;

/// Chassis-box corners in model space: the body must enclose this.
inline glm::vec3 chassisModelMin() { return (-kChassisHalfExtents - kBodyOffset) / kModelScale; }
inline glm::vec3 chassisModelMax() { return (kChassisHalfExtents - kBodyOffset) / kModelScale; }

} // namespace assetgen::vehicle
