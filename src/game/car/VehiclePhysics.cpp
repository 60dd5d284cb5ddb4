/*
 * Builds a car out of Jolt bodies and drives it through constraint motors. The constructor places
 * a chassis and hangs four wheels below it, each on its own constraint; drive then only changes
 * motor targets and states, and the physics step turns those into motion that the read methods
 * report. Bodies, constraints and the wheel table share one slot order. Creation can stop part
 * way, so an invalid body id or a null constraint means that piece does not exist, and the methods
 * that use these check for it first.
 */
#include "game/car/VehiclePhysics.hpp"

#include <Jolt/Physics/Body/Body.h>
#include <Jolt/Physics/Body/BodyCreationSettings.h>
#include <Jolt/Physics/Body/BodyInterface.h>
#include <Jolt/Physics/Collision/Shape/BoxShape.h>
#include <Jolt/Physics/Collision/Shape/CylinderShape.h>
#include <Jolt/Physics/PhysicsSystem.h>

#include <cfloat>
#include <cmath>
#include <string_view>

#include <spdlog/spdlog.h>

#include "physics/Layers.hpp"
#include "physics/Physics.hpp"

namespace tarvik {

namespace {

using EAxis = JPH::SixDOFConstraintSettings::EAxis;

struct WheelSlot {
  glm::vec3 offset; ///< attachment point relative to the chassis centre
  float axisX;      ///< sign of the constraint's X axis: −1 on the right side
  bool steered;
};
constexpr std::array<WheelSlot, kWheelCount> kWheels{{
    {{-0.9f, -0.2f, 1.4f}, -1.0f, true},
    {{0.9f, -0.2f, 1.4f}, 1.0f, true},
    {{-0.9f, -0.2f, -1.4f}, -1.0f, false},
    {{0.9f, -0.2f, -1.4f}, 1.0f, false},
}};

// Half sizes: the box is 1.8 wide, 0.4 high and 4 long, which at the density below makes 2.88 m³ ×
// 1500 = 4320 kg.
const JPH::Vec3 kChassisHalfExtents{0.9f, 0.2f, 2.0f};
constexpr float kChassisConvexRadius = 0.05f;
constexpr float kChassisDensity = 1500.0f;
constexpr float kChassisFriction = 2.0f;

// Half of the cylinder's length, so a wheel is 0.1 wide. With the radius and density below, one
// wheel weighs about 283 kg.
constexpr float kWheelHalfHeight = 0.05f;
constexpr float kWheelRadius = 0.3f;
constexpr float kWheelConvexRadius = 0.05f;
constexpr float kWheelDensity = 10000.0f;
constexpr float kWheelFriction = 3.0f;
/// A wheel centre hangs this far below its attachment point at rest.
constexpr glm::vec3 kSuspensionDrop{0.0f, -0.5f, 0.0f};

// Sub group 0 is the chassis and i + 1 is wheel i, so the filter table needs one entry more than
// there are wheels.
constexpr JPH::uint kSubGroups = 1 + kWheelCount;
constexpr JPH::CollisionGroup::GroupID kVehicleGroup = 0;

// Measured from the attachment point, both ways. The rest drop of 0.5 therefore lies right on the
// lower limit, and a wheel can only be pushed up from there.
constexpr float kSuspensionTravel = 0.5f;
// 45 degrees in radians.
constexpr float kMaxSteerAngle = 0.785398f;
// The arguments are spring frequency in Hz, damping ratio, force limit and torque limit. The
// suspension moves along an axis and so needs the force limit; drive and steering turn about an
// axis and need the torque limit.
const JPH::MotorSettings kSuspensionMotor{3.0f, 2.0f, 100000.0f, 0.0f};
const JPH::MotorSettings kDriveMotor{2.0f, 1.0f, 0.0f, 5000.0f};
const JPH::MotorSettings kSteerMotor{10.0f, 1.0f, 0.0f, 1000000.0f};

JPH::Vec3 toJolt(glm::vec3 v) { return {v.x, v.y, v.z}; }
// Jolt's quaternion takes w last and glm's constructor takes it first, so the order differs
// between the two directions.
JPH::Quat toJolt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::vec3 toGlm(JPH::Vec3 v) { return {v.GetX(), v.GetY(), v.GetZ()}; }
glm::quat toGlm(JPH::Quat q) { return {q.GetW(), q.GetX(), q.GetY(), q.GetZ()}; }

// Zero counts as positive, which is why isBraking rules out zeros before comparing signs.
float sign(float x) { return x < 0.0f ? -1.0f : 1.0f; }

/// The cylinder's axis is its Y; lying on its side it points along X.
JPH::Quat wheelRestRotation() { return JPH::Quat::sRotation(JPH::Vec3::sAxisZ(), 0.5f * JPH::JPH_PI); }

// Returns null after logging when Jolt rejects the settings; the caller must test for it before
// making a body.
JPH::RefConst<JPH::Shape> createShape(const JPH::ShapeSettings& settings, std::string_view what) {
  const JPH::ShapeSettings::ShapeResult result = settings.Create();
  if (result.HasError()) {
    spdlog::error("VehiclePhysics: Failed to create the {} shape: {}", what, result.GetError().c_str());
    return nullptr;
  }
  return result.Get();
}

// Must be called while both bodies stand in their starting pose, because the world space frames
// given here are converted to each body's local space from where it is now.
JPH::Ref<JPH::SixDOFConstraint> createConstraint(JPH::Body& chassis, JPH::Body& wheel, const WheelSlot& slot,
                                                 glm::vec3 attachment) {
  JPH::SixDOFConstraintSettings settings;
  settings.mSpace = JPH::EConstraintSpace::WorldSpace;
  settings.mPosition1 = toJolt(attachment);
  settings.mPosition2 = toJolt(attachment + kSuspensionDrop);
  // Both bodies get the same axes, so the starting pose counts as zero rotation although the wheel
  // body itself lies on its side. The X axis is mirrored on the right side while Y is not: drive
  // speeds need a sign per side, steering angles do not.
  settings.mAxisX1 = settings.mAxisX2 = JPH::Vec3(slot.axisX, 0.0f, 0.0f);
  settings.mAxisY1 = settings.mAxisY2 = JPH::Vec3::sAxisY();
  settings.MakeFixedAxis(EAxis::TranslationX);
  settings.SetLimitedAxis(EAxis::TranslationY, -kSuspensionTravel, kSuspensionTravel);
  settings.MakeFixedAxis(EAxis::TranslationZ);
  // Free, so the wheel can roll without end; the drive motor acts on this axis.
  settings.MakeFreeAxis(EAxis::RotationX);
  if (slot.steered) {
    settings.SetLimitedAxis(EAxis::RotationY, -kMaxSteerAngle, kMaxSteerAngle);
  } else {
    settings.MakeFixedAxis(EAxis::RotationY);
  }
  settings.MakeFixedAxis(EAxis::RotationZ);
  settings.mMotorSettings[EAxis::TranslationY] = kSuspensionMotor;
  settings.mMotorSettings[EAxis::RotationX] = kDriveMotor;
  if (slot.steered) {
    settings.mMotorSettings[EAxis::RotationY] = kSteerMotor;
    settings.mMotorSettings[EAxis::RotationZ] = kSteerMotor;
  }
  return static_cast<JPH::SixDOFConstraint*>(settings.Create(chassis, wheel));
}

} // namespace

// A command of 20 at a forward speed of -3 brakes. There is no dead band, so -0.01 brakes as well,
// while a car exactly at rest is driven at once.
bool isBraking(float wheelSpeed, float forwardSpeed) {
  return wheelSpeed != 0.0f && forwardSpeed != 0.0f && sign(wheelSpeed) != sign(forwardSpeed);
}

// For 20 the right wheels get -20 about an axis along -X, which is the same world spin as the left
// wheels' 20 about +X. The index is not checked.
float wheelMotorSpeed(unsigned index, float wheelSpeed) { return kWheels[index].axisX < 0.0f ? -wheelSpeed : wheelSpeed; }

VehiclePhysics::VehiclePhysics(ovra::Physics* physics, glm::vec3 spawnPoint) : mPhysics(physics) {
  JPH::BodyInterface& bodies = mPhysics->getBodyInterface();

  JPH::BoxShapeSettings chassisSettings(kChassisHalfExtents, kChassisConvexRadius);
  chassisSettings.mDensity = kChassisDensity;
  const JPH::RefConst<JPH::Shape> chassisShape = createShape(chassisSettings, "chassis");
  mGroupFilter = new JPH::GroupFilterTable(kSubGroups);
  // Without a chassis no wheels are built either, and the object stays usable but inert: its
  // methods find the invalid id and do nothing or return defaults.
  if (chassisShape == nullptr) {
    return;
  }

  const JPH::BodyCreationSettings chassisBody(chassisShape, toJolt(spawnPoint), JPH::Quat::sIdentity(),
                                              JPH::EMotionType::Dynamic, ovra::ObjectLayers::kDynamic);
  JPH::Body* chassis = bodies.CreateBody(chassisBody);
  if (chassis == nullptr) {
    spdlog::error("VehiclePhysics: Failed to create the chassis body (body limit reached?)");
    return;
  }
  chassis->SetFriction(kChassisFriction);
  chassis->SetCollisionGroup(JPH::CollisionGroup(mGroupFilter, kVehicleGroup, 0));
  mChassisId = chassis->GetID();
  bodies.AddBody(mChassisId, JPH::EActivation::Activate);

  const JPH::RefConst<JPH::Shape> wheelShape =
      createShape(JPH::CylinderShapeSettings(kWheelHalfHeight, kWheelRadius, kWheelConvexRadius), "wheel");
  if (wheelShape == nullptr) {
    return;
  }
  // Density is read when a body's mass is computed, so setting it on the
  // shared shape before the wheel bodies exist gives all four the same mass.
  const_cast<JPH::CylinderShape*>(static_cast<const JPH::CylinderShape*>(wheelShape.GetPtr()))
      ->SetDensity(kWheelDensity);
  const JPH::Quat wheelRotation = wheelRestRotation();

  for (unsigned i = 0; i < kWheelCount; ++i) {
    // With the spawn point at (0, 2, 0), slot 0 attaches at (-0.9, 1.8, 1.4) and its wheel centre
    // starts at (-0.9, 1.3, 1.4).
    const glm::vec3 attachment = spawnPoint + kWheels[i].offset;
    const JPH::BodyCreationSettings wheelBody(wheelShape, toJolt(attachment + kSuspensionDrop), wheelRotation,
                                              JPH::EMotionType::Dynamic, ovra::ObjectLayers::kDynamic);
    JPH::Body* wheel = bodies.CreateBody(wheelBody);
    if (wheel == nullptr) {
      spdlog::error("VehiclePhysics: Failed to create wheel body {} (body limit reached?)", i);
      // The slot keeps an invalid id and a null constraint, and the car goes on with the wheels it
      // has.
      continue;
    }
    wheel->SetFriction(kWheelFriction);
    wheel->SetCollisionGroup(JPH::CollisionGroup(mGroupFilter, kVehicleGroup, i + 1));
    bodies.AddBody(wheel->GetID(), JPH::EActivation::Activate);
    mWheelIds[i] = wheel->GetID();

    JPH::Ref<JPH::SixDOFConstraint> constraint = createConstraint(*chassis, *wheel, kWheels[i], attachment);
    mPhysics->getPhysicsSystem().AddConstraint(constraint);
    mConstraints[i] = constraint;
    // The target equals the starting offset, so the suspension spring begins without tension and
    // pushes back only once the wheel is moved from it.
    constraint->SetTargetPositionCS(toJolt(kSuspensionDrop));
    constraint->SetMotorState(EAxis::TranslationY, JPH::EMotorState::Position);
    if (kWheels[i].steered) {
      // Identity means wheels straight ahead; drive replaces this target on each call.
      constraint->SetTargetOrientationCS(JPH::Quat::sIdentity());
      constraint->SetMotorState(EAxis::RotationY, JPH::EMotorState::Position);
      constraint->SetMotorState(EAxis::RotationZ, JPH::EMotorState::Position);
    }
  }
}

// Constraints go first because they refer to the bodies they join. The physics world must still be
// alive here.
VehiclePhysics::~VehiclePhysics() {
  JPH::PhysicsSystem& system = mPhysics->getPhysicsSystem();
  for (auto& constraint : mConstraints) {
    if (constraint != nullptr) {
      system.RemoveConstraint(constraint);
      constraint = nullptr;
    }
  }
  JPH::BodyInterface& bodies = mPhysics->getBodyInterface();
  // A body has to leave the simulation before it can be destroyed. Slots that never got a body are
  // skipped.
  auto destroy = [&bodies](JPH::BodyID& id) {
    if (!id.IsInvalid()) {
      bodies.RemoveBody(id);
      bodies.DestroyBody(id);
      id = JPH::BodyID();
    }
  };
  for (JPH::BodyID& id : mWheelIds) {
    destroy(id);
  }
  destroy(mChassisId);
  mGroupFilter = nullptr;
}

void VehiclePhysics::drive(float steerAngle, float wheelSpeed) {
  if (mChassisId.IsInvalid()) {
    return;
  }
  JPH::BodyInterface& bodies = mPhysics->getBodyInterface();
  // Changing a motor does not wake a sleeping body, so a command has to. Without one the car is
  // left to sleep.
  if (steerAngle != 0.0f || wheelSpeed != 0.0f) {
    bodies.ActivateBody(mChassisId);
  }
  const JPH::Vec3 velocity = bodies.GetLinearVelocity(mChassisId);
  const JPH::Quat rotation = bodies.GetRotation(mChassisId);
  // Only the part of the velocity along the car's own +Z counts, so sliding sideways or falling
  // does not register as driving.
  const float forwardSpeed = velocity.Dot(rotation * JPH::Vec3::sAxisZ());
  const bool braking = isBraking(wheelSpeed, forwardSpeed);

  // Set on every call, so letting go of the keys straightens the wheels.
  const JPH::Quat steer(0.0f, std::sin(0.5f * steerAngle), 0.0f, std::cos(0.5f * steerAngle));
  // The quaternion uses half the angle: steering by 0.4 rad gives about (0, 0.199, 0, 0.980) in x,
  // y, z, w order.
  for (unsigned i = 0; i < kWheelCount; ++i) {
    if (kWheels[i].steered && mConstraints[i] != nullptr) {
      mConstraints[i]->SetTargetOrientationCS(steer);
    }
  }

  for (unsigned i = 0; i < kWheelCount; ++i) {
    JPH::SixDOFConstraint* constraint = mConstraints[i].GetPtr();
    if (constraint == nullptr) {
      continue;
    }
    // Tested before the zero case, though the two cannot meet, since braking needs a speed other
    // than 0. A velocity motor aimed at 0 resists the roll up to the drive motor's torque limit.
    if (braking) {
      constraint->SetTargetAngularVelocityCS(JPH::Vec3::sZero());
      constraint->SetMotorState(EAxis::RotationX, JPH::EMotorState::Velocity);
    } else if (wheelSpeed == 0.0f) {
      // Switched off rather than aimed at 0, because a target of 0 would brake. The motor stays
      // off until a later call turns it on again.
      constraint->SetMotorState(EAxis::RotationX, JPH::EMotorState::Off);
    } else {
      constraint->SetTargetAngularVelocityCS(JPH::Vec3(wheelMotorSpeed(i, wheelSpeed), 0.0f, 0.0f));
      constraint->SetMotorState(EAxis::RotationX, JPH::EMotorState::Velocity);
    }
  }
}

// Motor states and targets are left alone, so the last drive command still applies until drive is
// called again.
void VehiclePhysics::place(glm::vec3 position, const glm::quat& rotation) {
  if (mChassisId.IsInvalid()) {
    return;
  }
  JPH::BodyInterface& bodies = mPhysics->getBodyInterface();
  // Jolt expects unit quaternions, so the rotation is normalized here and again for the wheel
  // offsets below.
  const JPH::Quat chassisRotation = toJolt(glm::normalize(rotation));
  const auto settle = [&bodies](JPH::BodyID id, JPH::Vec3 at, JPH::Quat turned) {
    bodies.SetPositionAndRotation(id, at, turned, JPH::EActivation::Activate);
    bodies.SetLinearAndAngularVelocity(id, JPH::Vec3::sZero(), JPH::Vec3::sZero());
  };
  settle(mChassisId, toJolt(position), chassisRotation);
  for (unsigned i = 0; i < kWheelCount; ++i) {
    if (!mWheelIds[i].IsInvalid()) {
      // The offset turns with the car: after a quarter turn about +Y, slot 0's (-0.9, -0.7, 1.4)
      // becomes (1.4, -0.7, 0.9).
      const glm::vec3 hanging = position + glm::normalize(rotation) * (kWheels[i].offset + kSuspensionDrop);
      // The rest rotation applies first and lays the cylinder on its side, then the chassis
      // rotation turns it with the car. Swapping the factors would point the axles wrongly on a
      // turned car.
      settle(mWheelIds[i], toJolt(hanging), chassisRotation * wheelRestRotation());
    }
    if (mConstraints[i] != nullptr) {
      mConstraints[i]->ResetWarmStart();
    }
  }
}

void VehiclePhysics::readChassisTransform(glm::vec3& position, glm::quat& rotation) const {
  // Callers should set both values beforehand, since nothing is written in this case, unlike in
  // readWheelTransform.
  if (mChassisId.IsInvalid()) {
    return;
  }
  const JPH::BodyInterface& bodies = mPhysics->getBodyInterface();
  position = toGlm(bodies.GetPosition(mChassisId));
  rotation = toGlm(bodies.GetRotation(mChassisId));
}

void VehiclePhysics::readWheelTransform(unsigned index, glm::vec3& position, glm::quat& rotation) const {
  // The range test comes first so that an index too large never reaches the array.
  if (index >= kWheelCount || mWheelIds[index].IsInvalid()) {
    position = glm::vec3(0.0f);
    rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return;
  }
  const JPH::BodyInterface& bodies = mPhysics->getBodyInterface();
  position = toGlm(bodies.GetPosition(mWheelIds[index]));
  rotation = toGlm(bodies.GetRotation(mWheelIds[index]));
}

glm::vec3 VehiclePhysics::chassisPosition() const {
  if (mChassisId.IsInvalid()) {
    return glm::vec3(0.0f);
  }
  return toGlm(mPhysics->getBodyInterface().GetPosition(mChassisId));
}

float VehiclePhysics::wheelSpin() const {
  if (mChassisId.IsInvalid()) {
    return 0.0f;
  }
  const JPH::BodyInterface& bodies = mPhysics->getBodyInterface();
  // Relative to the chassis, so that a car spinning on the spot does not
  // sound as if its wheels did.
  const JPH::Vec3 chassisSpin = bodies.GetAngularVelocity(mChassisId);
  float sum = 0.0f;
  unsigned count = 0;
  for (const JPH::BodyID id : mWheelIds) {
    if (id.IsInvalid()) {
      continue;
    }
    // The cylinder's axis is its local Y, turned to lie along the axle.
    const JPH::Vec3 axle = bodies.GetRotation(id).RotateAxisY();
    // Taking the size per wheel keeps opposite spins from cancelling: 10 and -10 average to 10. It
    // also makes the axle's direction irrelevant.
    sum += std::abs((bodies.GetAngularVelocity(id) - chassisSpin).Dot(axle));
    ++count;
  }
  // Divides by the wheels that exist, not by the slot count, and gives 0 when there are none.
  return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

} // namespace tarvik
