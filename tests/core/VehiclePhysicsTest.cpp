/*
 * Runs the car in a real Jolt world and checks how it is built, how it drives, brakes and steers,
 * and how it is put back in place. Most tests share a fixture with a flat floor: they call
 * simulate to settle the car, apply a steering angle and wheel speed step by step, then read back
 * poses and speeds. Tests of motor states call drive once and look at the constraints before any
 * physics step. Jolt.h has to come before every other Jolt header.
 */
#include <Jolt/Jolt.h>

#include <Jolt/Physics/Body/BodyCreationSettings.h>
#include <Jolt/Physics/Body/BodyInterface.h>
#include <Jolt/Physics/Collision/Shape/BoxShape.h>
#include <Jolt/Physics/PhysicsSystem.h>

#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "game/course/Checkpoint.hpp"
#include "game/race/Race.hpp"
#include "game/car/VehiclePhysics.hpp"
#include "physics/Layers.hpp"
#include "physics/Physics.hpp"

using namespace tarvik;

namespace {

using EAxis = JPH::SixDOFConstraintSettings::EAxis;

constexpr float kStep = 1.0f / 60.0f;
// Ten pi, so five wheel turns per second when read as radians; with a wheel radius of 0.3 that is
// about 9.4 m/s at the rim.
constexpr float kSpeed = 31.41593f;
// A quarter of pi, 45 degrees, which is also the limit the front constraints are expected to have.
constexpr float kSteer = 0.785398f;
constexpr glm::vec3 kSpawn{0.0f, 1.5f, 0.0f};

TEST(VehicleBraking, DriveAgainstTheMotionBrakes) {
  struct Case {
    float wheelSpeed;
    float forwardSpeed;
    bool braking;
  };
  // Braking means that the two signs are opposite. A zero on either side is no braking, but there
  // is no dead zone: even -1e-6 against a positive wheel speed counts.
  const Case cases[] = {
      {kSpeed, -2.0f, true},  {-kSpeed, 2.0f, true},  {kSpeed, 2.0f, false}, {-kSpeed, -2.0f, false},
      {kSpeed, 0.0f, false},  {-kSpeed, 0.0f, false}, {0.0f, 2.0f, false},   {0.0f, -2.0f, false},
      {kSpeed, -1e-6f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isBraking(c.wheelSpeed, c.forwardSpeed), c.braking)
        << "wheel speed " << c.wheelSpeed << ", forward speed " << c.forwardSpeed;
  }
}

// The even wheels get the negated speed, so one positive wheel speed rolls all four the same way
// over the ground.
TEST(VehicleBraking, RightWheelsSpinTheOtherWayRoundTheirMirroredAxis) {
  EXPECT_EQ(wheelMotorSpeed(0, kSpeed), -kSpeed);
  EXPECT_EQ(wheelMotorSpeed(1, kSpeed), kSpeed);
  EXPECT_EQ(wheelMotorSpeed(2, kSpeed), -kSpeed);
  EXPECT_EQ(wheelMotorSpeed(3, kSpeed), kSpeed);
}

/// The car on a large flat floor whose top is at y = 0.
class VehiclePhysicsTest : public testing::Test {
protected:
  VehiclePhysicsTest() {
    JPH::BodyInterface& bodies = physics.getBodyInterface();
    // BoxShape takes half extents: a half height of 1 around a centre at y = -1 puts the top at 0.
    const JPH::BodyCreationSettings floor(new JPH::BoxShape(JPH::Vec3(200.0f, 1.0f, 200.0f)),
                                          JPH::RVec3(0.0f, -1.0f, 0.0f), JPH::Quat::sIdentity(),
                                          JPH::EMotionType::Static, ovra::ObjectLayers::kStatic);
    mFloor = bodies.CreateAndAddBody(floor, JPH::EActivation::DontActivate);
    vehicle = std::make_unique<VehiclePhysics>(&physics, kSpawn);
  }
  // The car goes first, while the physics world is still there. Jolt wants a body removed from the
  // world before it is destroyed. Resetting an already empty vehicle does nothing, so a test may
  // drop the car itself.
  ~VehiclePhysicsTest() override {
    vehicle.reset();
    physics.getBodyInterface().RemoveBody(mFloor);
    physics.getBodyInterface().DestroyBody(mFloor);
  }

  // drive is called before every step because whether it brakes depends on the speed at that
  // moment. Rounding keeps the step count right when the division lands just under a whole number:
  // 3 seconds are 180 steps. The default arguments let the car roll freely.
  void simulate(float seconds, float steerAngle = 0.0f, float wheelSpeed = 0.0f) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kStep)); ++i) {
      vehicle->drive(steerAngle, wheelSpeed);
      physics.update(kStep);
    }
  }

  glm::quat chassisRotation() const {
    glm::vec3 position(0.0f);
    glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
    vehicle->readChassisTransform(position, rotation);
    return rotation;
  }
  glm::vec3 up() const { return chassisRotation() * glm::vec3(0, 1, 0); }
  glm::vec3 forward() const { return chassisRotation() * glm::vec3(0, 0, 1); }
  // The velocity projected on the car's nose, so rolling backward gives a negative value and
  // sideways sliding adds nothing.
  float forwardSpeed() {
    const JPH::Vec3 v = physics.getBodyInterface().GetLinearVelocity(vehicle->getChassisId());
    return glm::dot(glm::vec3(v.GetX(), v.GetY(), v.GetZ()), forward());
  }

  ovra::Physics physics;
  std::unique_ptr<VehiclePhysics> vehicle;

private:
  JPH::BodyID mFloor;
};

TEST_F(VehiclePhysicsTest, BuildsFiveBodiesAndFourConstraintsAndRemovesThemAgain) {
  // The floor, the chassis and four wheels. After the reset only the floor may remain, and no
  // constraint.
  EXPECT_EQ(physics.getPhysicsSystem().GetNumBodies(), 6u);
  EXPECT_EQ(physics.getPhysicsSystem().GetConstraints().size(), 4u);
  EXPECT_FALSE(vehicle->getChassisId().IsInvalid());
  for (unsigned i = 0; i < kWheelCount; ++i) {
    EXPECT_FALSE(vehicle->getWheelId(i).IsInvalid());
    ASSERT_NE(vehicle->getConstraint(i), nullptr);
  }
  vehicle.reset();
  EXPECT_EQ(physics.getPhysicsSystem().GetNumBodies(), 1u);
  EXPECT_TRUE(physics.getPhysicsSystem().GetConstraints().empty());
}

TEST_F(VehiclePhysicsTest, ConstraintsHoldSuspensionSteeringAndDrive) {
  for (unsigned i = 0; i < kWheelCount; ++i) {
    SCOPED_TRACE(i);
    const JPH::SixDOFConstraint& c = *vehicle->getConstraint(i);
    const bool front = i < 2;
    // Each wheel may move up and down by 0.5 and spin about X, but not shift sideways or
    // lengthwise. Turning about Y is left to the front pair, within the steering limit.
    EXPECT_TRUE(c.IsFixedAxis(EAxis::TranslationX));
    EXPECT_TRUE(c.IsFixedAxis(EAxis::TranslationZ));
    EXPECT_FLOAT_EQ(c.GetLimitsMin(EAxis::TranslationY), -0.5f);
    EXPECT_FLOAT_EQ(c.GetLimitsMax(EAxis::TranslationY), 0.5f);
    EXPECT_TRUE(c.IsFreeAxis(EAxis::RotationX));
    EXPECT_TRUE(c.IsFixedAxis(EAxis::RotationZ));
    EXPECT_EQ(c.IsFixedAxis(EAxis::RotationY), !front);
    if (front) {
      EXPECT_FLOAT_EQ(c.GetLimitsMin(EAxis::RotationY), -kSteer);
      EXPECT_FLOAT_EQ(c.GetLimitsMax(EAxis::RotationY), kSteer);
    }

    const JPH::MotorSettings& suspension = c.GetMotorSettings(EAxis::TranslationY);
    EXPECT_EQ(suspension.mSpringSettings.mFrequency, 3.0f);
    EXPECT_EQ(suspension.mSpringSettings.mDamping, 2.0f);
    // A motor along an axis works by force and one about an axis by torque, so the limit that does
    // not apply is zero.
    EXPECT_EQ(suspension.mMaxForceLimit, 100000.0f);
    EXPECT_EQ(suspension.mMaxTorqueLimit, 0.0f);
    const JPH::MotorSettings& drive = c.GetMotorSettings(EAxis::RotationX);
    EXPECT_EQ(drive.mSpringSettings.mFrequency, 2.0f);
    EXPECT_EQ(drive.mMaxForceLimit, 0.0f);
    EXPECT_EQ(drive.mMinTorqueLimit, -5000.0f);
    EXPECT_EQ(drive.mMaxTorqueLimit, 5000.0f);
    // FLT_MAX is Jolt's default limit, here on the rear wheels, whose steering motor stays off.
    EXPECT_EQ(c.GetMotorSettings(EAxis::RotationY).mMaxTorqueLimit, front ? 1000000.0f : FLT_MAX);

    // The suspension aims at the bottom of its travel, so the springs push the wheels down and the
    // car's weight presses them back up.
    EXPECT_EQ(c.GetTargetPositionCS(), JPH::Vec3(0.0f, -0.5f, 0.0f));
    EXPECT_EQ(c.GetMotorState(EAxis::TranslationY), JPH::EMotorState::Position);
    EXPECT_EQ(c.GetMotorState(EAxis::RotationX), JPH::EMotorState::Off);
    const JPH::EMotorState steering = front ? JPH::EMotorState::Position : JPH::EMotorState::Off;
    EXPECT_EQ(c.GetMotorState(EAxis::RotationY), steering);
    EXPECT_EQ(c.GetMotorState(EAxis::RotationZ), steering);
  }
}

TEST_F(VehiclePhysicsTest, DropsOntoTheFloorAndRestsUpright) {
  simulate(3.0f);
  const glm::vec3 position = vehicle->chassisPosition();
  EXPECT_NEAR(position.x, 0.0f, 0.05f);
  EXPECT_NEAR(position.z, 0.0f, 0.1f);
  // Resting on its wheels (radius 0.3 below attachment points 0.2 under the
  // centre), between a sagging and a fully extended suspension.
  EXPECT_GT(position.y, 0.3f);
  // Fully extended, the centre stands at 0.3 + 0.2 + 0.5 = 1.0; the rest is tolerance.
  EXPECT_LT(position.y, 1.05f);
  EXPECT_GT(up().y, 0.99f);
  for (unsigned i = 0; i < kWheelCount; ++i) {
    glm::vec3 wheel(0.0f);
    glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
    vehicle->readWheelTransform(i, wheel, rotation);
    EXPECT_NEAR(wheel.y, 0.3f, 0.06f) << "wheel " << i << " stands on the floor";
  }
}

TEST_F(VehiclePhysicsTest, HoldingUpDrivesForwardAndStaysUpright) {
  // Two seconds to land and settle first, so that the fall does not count towards the distance
  // measured.
  simulate(2.0f);
  const glm::vec3 start = vehicle->chassisPosition();
  simulate(3.0f, 0.0f, kSpeed);
  const glm::vec3 moved = vehicle->chassisPosition() - start;
  EXPECT_GT(moved.z, 5.0f);
  // The allowed drift grows with the distance: 0.5 m sideways after 5 m forward.
  EXPECT_LT(std::abs(moved.x), 0.1f * moved.z) << "keeps roughly straight over " << moved.z << " m";
  EXPECT_GT(forwardSpeed(), 2.0f);
  EXPECT_GT(up().y, 0.95f);
}

TEST_F(VehiclePhysicsTest, HoldingDownDrivesBackward) {
  simulate(2.0f);
  const glm::vec3 start = vehicle->chassisPosition();
  simulate(3.0f, 0.0f, -kSpeed);
  EXPECT_LT(vehicle->chassisPosition().z - start.z, -5.0f);
  EXPECT_GT(up().y, 0.95f);
}

TEST_F(VehiclePhysicsTest, SteeringTurnsTheCarToEachSide) {
  for (const float steer : {kSteer, -kSteer}) {
    SCOPED_TRACE(steer);
    // The new car is built before the assignment destroys the old one. Both exist for a moment,
    // but no physics step runs in between, so they cannot push each other.
    vehicle = std::make_unique<VehiclePhysics>(&physics, kSpawn);
    simulate(2.0f);
    simulate(3.0f, steer, kSpeed);
    // Left (+) turns the nose from +Z towards +X, right towards −X.
    EXPECT_GT(forward().x * std::copysign(1.0f, steer), 0.3f);
    EXPECT_GT(up().y, 0.9f);
  }
}

TEST_F(VehiclePhysicsTest, LettingGoFreesTheWheelsAndStraightensTheFront) {
  simulate(2.0f);
  simulate(1.0f, kSteer, kSpeed);
  // No step follows this call: the motor states and steering targets must change at once.
  vehicle->drive(0.0f, 0.0f);
  for (unsigned i = 0; i < kWheelCount; ++i) {
    EXPECT_EQ(vehicle->getConstraint(i)->GetMotorState(EAxis::RotationX), JPH::EMotorState::Off);
  }
  for (unsigned i = 0; i < 2; ++i) {
    EXPECT_TRUE(vehicle->getConstraint(i)->GetTargetOrientationCS().IsClose(JPH::Quat::sIdentity()));
  }
}

TEST_F(VehiclePhysicsTest, PressingUpWhileRollingBackBrakesThenDrivesForward) {
  simulate(2.0f);
  simulate(2.0f, 0.0f, -kSpeed);
  ASSERT_LT(forwardSpeed(), -1.0f);
  vehicle->drive(0.0f, kSpeed);
  for (unsigned i = 0; i < kWheelCount; ++i) {
    const JPH::SixDOFConstraint& c = *vehicle->getConstraint(i);
    EXPECT_EQ(c.GetMotorState(EAxis::RotationX), JPH::EMotorState::Velocity);
    // Braking is a velocity motor with a target of zero, which differs from letting go, where the
    // motor is off.
    EXPECT_EQ(c.GetTargetAngularVelocityCS(), JPH::Vec3::sZero()) << "wheel " << i << " is held";
  }
  // Long enough to stop and then pull away. The target of wheel 0 must by then have changed from
  // zero to the negated speed of its side.
  simulate(4.0f, 0.0f, kSpeed);
  EXPECT_GT(forwardSpeed(), 1.0f);
  EXPECT_EQ(vehicle->getConstraint(0)->GetTargetAngularVelocityCS(), JPH::Vec3(-kSpeed, 0.0f, 0.0f));
}

TEST(VehiclePhysicsPose, WheelPoseOfAMissingWheelIsTheOriginUnrotated) {
  ovra::Physics physics;
  VehiclePhysics vehicle(&physics, kSpawn);
  glm::vec3 position(5.0f);
  glm::quat rotation = glm::angleAxis(1.0f, glm::vec3(0, 1, 0));
  // kWheelCount is one past the last wheel. Both outputs start with other values, which shows that
  // they are overwritten and not left alone.
  vehicle.readWheelTransform(kWheelCount, position, rotation);
  EXPECT_EQ(position, glm::vec3(0.0f));
  EXPECT_EQ(rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  vehicle.readWheelTransform(1, position, rotation);
  EXPECT_NEAR(position.x, 0.9f, 1e-5f);
  // Nothing has been stepped, so the wheel is where it was built: 0.2 down to the attachment point
  // and 0.5 of suspension travel, giving 1.5 - 0.7 = 0.8.
  EXPECT_NEAR(position.y, kSpawn.y - 0.7f, 1e-5f);
  EXPECT_NEAR(position.z, 1.4f, 1e-5f);
}

} // namespace

namespace {

/// Every body of the car: where it is, how it is turned, how fast it moves.
struct BodyState {
  glm::vec3 position;
  glm::quat rotation;
  // Speed and spin are lengths without direction, which is enough to tell whether a body is at
  // rest.
  float speed;
  float spin;
};

// The chassis comes first, then the wheels by index, so two snapshots can be compared entry by
// entry.
std::vector<BodyState> bodyStates(ovra::Physics& physics, const VehiclePhysics& vehicle) {
  std::vector<JPH::BodyID> ids{vehicle.getChassisId()};
  for (unsigned i = 0; i < kWheelCount; ++i) {
    ids.push_back(vehicle.getWheelId(i));
  }
  std::vector<BodyState> states;
  JPH::BodyInterface& bodies = physics.getBodyInterface();
  for (const JPH::BodyID id : ids) {
    const JPH::RVec3 p = bodies.GetPosition(id);
    const JPH::Quat q = bodies.GetRotation(id);
    // The glm quaternion is built with w first, hence the order of the calls.
    states.push_back({{p.GetX(), p.GetY(), p.GetZ()},
                      {q.GetW(), q.GetX(), q.GetY(), q.GetZ()},
                      bodies.GetLinearVelocity(id).Length(),
                      bodies.GetAngularVelocity(id).Length()});
  }
  return states;
}

} // namespace

TEST_F(VehiclePhysicsTest, PlacingAtTheSpawnPoseRestoresTheStartExactly) {
  // Taken before the first step, while the car is still exactly as it was built.
  const std::vector<BodyState> start = bodyStates(physics, *vehicle);
  simulate(2.0f);
  simulate(2.0f, kSteer, kSpeed);
  vehicle->place(kSpawn, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  const std::vector<BodyState> placed = bodyStates(physics, *vehicle);
  ASSERT_EQ(placed.size(), start.size());
  for (std::size_t i = 0; i < start.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(glm::distance(placed[i].position, start[i].position), 0.0f, 1e-5f);
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::abs(glm::dot(placed[i].rotation, start[i].rotation)), 1.0f, 1e-5f);
    // Exactly zero, with no tolerance: any motion left over from the drive would carry into the
    // next fall.
    EXPECT_EQ(placed[i].speed, 0.0f);
    EXPECT_EQ(placed[i].spin, 0.0f);
  }
  // And it falls and lands as at the start.
  simulate(3.0f);
  EXPECT_NEAR(vehicle->chassisPosition().x, kSpawn.x, 0.05f);
  EXPECT_NEAR(vehicle->chassisPosition().z, kSpawn.z, 0.1f);
  EXPECT_GT(up().y, 0.99f);
}

TEST_F(VehiclePhysicsTest, ACarOnItsRoofIsPutBackOnItsWheelsFacingTheNextCheckpoint) {
  // Roll it over: upside down, a little above the floor, and let it settle.
  const glm::quat roof = glm::angleAxis(glm::pi<float>(), glm::vec3(0.0f, 0.0f, 1.0f));
  vehicle->place({3.0f, 1.5f, 4.0f}, roof);
  simulate(3.0f);
  // Stops here if the car has righted itself, since the recovery below would then prove nothing.
  ASSERT_LT(up().y, -0.9f) << "the car should lie on its roof";

  // The second checkpoint lies 20 m from the first along +X. Called with 1, recoveryPlacement must
  // put the car at the first one, facing the second, and not at kSpawn.
  const std::vector<Checkpoint> course{{0, {3.0f, 0.0f, 4.0f}}, {1, {23.0f, 0.0f, 4.0f}}};
  const CarPlacement placement = recoveryPlacement(course, 1, kSpawn, chassisRotation());
  vehicle->place(placement.position, placement.rotation);
  for (const BodyState& body : bodyStates(physics, *vehicle)) {
    EXPECT_EQ(body.speed, 0.0f);
    EXPECT_EQ(body.spin, 0.0f);
  }
  simulate(3.0f);
  EXPECT_GT(up().y, 0.99f);
  EXPECT_GT(forward().x, 0.99f) << "faces the next checkpoint, along +X";
  EXPECT_NEAR(vehicle->chassisPosition().x, 3.0f, 0.2f);
  EXPECT_NEAR(vehicle->chassisPosition().z, 4.0f, 0.2f);
  EXPECT_LT(std::abs(forwardSpeed()), 0.05f);
}
