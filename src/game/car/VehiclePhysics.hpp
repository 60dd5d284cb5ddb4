#pragma once
// The car as the physics world sees it: a box chassis and four cylinder
// wheels, each wheel held by a six-degree-of-freedom constraint whose motors
// act as suspension (translation Y), steering (rotation Y, front wheels) and
// drive (rotation X). No GPU involved, so it can be simulated on its own.

#include <Jolt/Jolt.h>

#include <Jolt/Physics/Body/BodyID.h>
#include <Jolt/Physics/Collision/GroupFilterTable.h>
#include <Jolt/Physics/Constraints/SixDOFConstraint.h>

#include <array>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace ovra {
class Physics;
}

namespace tarvik {

/// Slot order of wheels, bodies and constraints: front right, front left,
/// rear right, rear left. Right is −X, forward is +Z.
inline constexpr unsigned kWheelCount = 4;

/// Whether a drive command works against the current motion: the wheels are
/// then held (target speed 0) instead of spun the other way.
bool isBraking(float wheelSpeed, float forwardSpeed);

/// Target spin about the constraint's X axis for wheel `index`. The two
/// sides have opposite constraint X axes, so the right wheels get the negated
/// speed and all four roll the same way.
float wheelMotorSpeed(unsigned index, float wheelSpeed);

class VehiclePhysics {
public:
  /// Builds and adds the five bodies and four constraints with the chassis
  /// centre at `spawnPoint`. The world must outlive this object.
  VehiclePhysics(ovra::Physics* physics, glm::vec3 spawnPoint);
  ~VehiclePhysics();
  VehiclePhysics(const VehiclePhysics&) = delete;
  VehiclePhysics& operator=(const VehiclePhysics&) = delete;

  /// Steers the front wheels to `steerAngle` (radians about +Y, positive
  /// turns left) and spins all wheels at `wheelSpeed` (rad/s, positive rolls
  /// forward); a speed of 0 lets the wheels roll freely.
  void drive(float steerAngle, float wheelSpeed);

  /// Puts the car at rest with its chassis centre at `position`, turned by
  /// `rotation`, and its wheels hanging where they hang at construction:
  /// every body moved, its velocities zeroed and woken, and the constraints'
  /// remembered impulses dropped so the move gives no kick.
  void place(glm::vec3 position, const glm::quat& rotation);

  /// The chassis pose; both are left untouched while there is no chassis.
  void readChassisTransform(glm::vec3& position, glm::quat& rotation) const;
  /// The pose of wheel `index`; origin and identity when there is no such body.
  void readWheelTransform(unsigned index, glm::vec3& position, glm::quat& rotation) const;
  /// The chassis centre; the origin while there is no chassis.
  glm::vec3 chassisPosition() const;
  /// The wheels' mean spin about their axles in rad/s, either direction.
  float wheelSpin() const;

  JPH::BodyID getChassisId() const { return mChassisId; }
  JPH::BodyID getWheelId(unsigned index) const { return mWheelIds[index]; }
  const JPH::SixDOFConstraint* getConstraint(unsigned index) const { return mConstraints[index].GetPtr(); }

private:
  ovra::Physics* mPhysics;
  JPH::BodyID mChassisId;
  std::array<JPH::BodyID, kWheelCount> mWheelIds;
  std::array<JPH::Ref<JPH::SixDOFConstraint>, kWheelCount> mConstraints;
  JPH::Ref<JPH::GroupFilterTable> mGroupFilter;
};

} // namespace tarvik
