/*
 * Checks the physics world by putting a few Jolt bodies into it, stepping it at 60 Hz and reading
 * heights and speeds back. The helpers are used in a fixed order: addFloor and addCube create
 * bodies through the world's body interface, simulate advances time, and heightOf reads where a
 * body ended up. The other tests look at process-wide Jolt state, the trace function and the
 * factory, which worlds alive at the same time share.
 */
#include "physics/Physics.hpp"

#include <Jolt/Core/Factory.h>
#include <Jolt/Physics/Body/BodyCreationSettings.h>
#include <Jolt/Physics/Body/BodyInterface.h>
#include <Jolt/Physics/Collision/Shape/BoxShape.h>
#include <Jolt/Physics/PhysicsSystem.h>

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../support/LogCapture.hpp"
#include "physics/Layers.hpp"

namespace ovra {
namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kGravity = 9.81f;

// A 100 × 100 m static slab whose top face is the plane y = 0.
JPH::BodyID addFloor(Physics& physics) {
  // BoxShape takes half extents: a half height of 1 centred at y = -1 fills y from -2 to 0.
  const JPH::BodyCreationSettings settings(new JPH::BoxShape(JPH::Vec3(50.0f, 1.0f, 50.0f)), JPH::RVec3(0, -1, 0),
                                           JPH::Quat::sIdentity(), JPH::EMotionType::Static, ObjectLayers::kStatic);
  return physics.getBodyInterface().CreateAndAddBody(settings, JPH::EActivation::DontActivate);
}

// A moving 1 m cube in the given object layer.
JPH::BodyID addCube(Physics& physics, JPH::RVec3 position, JPH::ObjectLayer layer = ObjectLayers::kDynamic) {
  // Half extents again, so a cube at rest on the floor has its centre at y = 0.5.
  const JPH::BodyCreationSettings settings(new JPH::BoxShape(JPH::Vec3(0.5f, 0.5f, 0.5f)), position,
                                           JPH::Quat::sIdentity(), JPH::EMotionType::Dynamic, layer);
  return physics.getBodyInterface().CreateAndAddBody(settings, JPH::EActivation::Activate);
}

void simulate(Physics& physics, float seconds) {
  // Rounded, not cut: 0.5 s is 30 steps, and a float quotient just under 30 would otherwise lose
  // one.
  const int steps = static_cast<int>(std::lround(seconds / kStep));
  for (int i = 0; i < steps; ++i) {
    physics.update(kStep);
  }
}

float heightOf(Physics& physics, JPH::BodyID body) {
  return static_cast<float>(physics.getBodyInterface().GetPosition(body).GetY());
}

TEST(PhysicsWorld, StartsEmptyWithTheFixedCapacitiesAndEarthGravity) {
  Physics physics;
  JPH::PhysicsSystem& system = physics.getPhysicsSystem();
  EXPECT_EQ(system.GetNumBodies(), 0u);
  EXPECT_EQ(system.GetMaxBodies(), 65536u);
  EXPECT_EQ(system.GetGravity(), JPH::Vec3(0.0f, -kGravity, 0.0f));
  // The locking interface: bodies are touched from the main thread between steps.
  EXPECT_EQ(&physics.getBodyInterface(), &system.GetBodyInterface());
}

TEST(PhysicsWorld, FallingCubesComeToRestOnTheFloorAndOnEachOther) {
  Physics physics;
  addFloor(physics);
  const JPH::BodyID lower = addCube(physics, JPH::RVec3(0, 5, 0));
  const JPH::BodyID upper = addCube(physics, JPH::RVec3(0.1f, 8, 0));

  // Half a second of free fall: each update is exactly one step of dt.
  simulate(physics, 0.5f);
  // 5 - 0.5 * 9.81 * 0.5² is about 3.77 m. The tolerance leaves room for stepped integration,
  // which does not match the closed formula exactly.
  EXPECT_NEAR(heightOf(physics, lower), 5.0f - 0.5f * kGravity * 0.25f, 0.1f);

  simulate(physics, 4.5f);
  JPH::BodyInterface& bodies = physics.getBodyInterface();
  EXPECT_NEAR(heightOf(physics, lower), 0.5f, 0.03f);
  // One cube height above the lower centre. The 0.1 m sideways offset leaves the upper cube's
  // centre well over the lower cube, so the stack stands.
  EXPECT_NEAR(heightOf(physics, upper), 1.5f, 0.05f);
  EXPECT_LT(bodies.GetLinearVelocity(lower).Length(), 0.01f);
  EXPECT_LT(bodies.GetLinearVelocity(upper).Length(), 0.01f);
}

TEST(PhysicsWorld, BodiesInTheStaticLayerPassThroughEachOther) {
  Physics physics;
  addFloor(physics);
  const JPH::BodyID ghost = addCube(physics, JPH::RVec3(0, 2, 0), ObjectLayers::kStatic);
  simulate(physics, 2.0f);
  // The cube moves, since its motion type is dynamic; only its layer is the static one. Two
  // seconds of free fall take it far below the slab's underside at y = -2, so -5 cannot be reached
  // by merely sinking in.
  EXPECT_LT(heightOf(physics, ghost), -5.0f);
}

TEST(PhysicsWorld, JoltMessagesGoToTheTraceLevel) {
  test::LogCapture log;
  Physics physics;
  JPH::Trace("Body %d of %s", 3, "terrain");
  EXPECT_EQ(log.count(spdlog::level::trace, "Jolt: Body 3 of terrain"), 1u);

  // Messages are cut to what fits a 1024-byte buffer with its terminator.
  const std::string longMessage(2000, 'x');
  JPH::Trace("%s", longMessage.c_str());
  // The cut applies to Jolt's own text: 1023 characters remain, and the "Jolt: " prefix comes on
  // top of them.
  EXPECT_EQ(log.count(spdlog::level::trace, "Jolt: " + std::string(1023, 'x')), 1u);
}

TEST(PhysicsWorld, WorldsMayOverlapAndFollowEachOther) {
  auto first = std::make_unique<Physics>();
  auto second = std::make_unique<Physics>();
  first.reset();
  // The survivor still has Jolt's registry and keeps simulating.
  EXPECT_NE(JPH::Factory::sInstance, nullptr);
  addFloor(*second);
  const JPH::BodyID cube = addCube(*second, JPH::RVec3(0, 2, 0));
  simulate(*second, 2.0f);
  EXPECT_NEAR(heightOf(*second, cube), 0.5f, 0.03f);
  second.reset();
  // The factory goes with the last world, not with the first one destroyed.
  EXPECT_EQ(JPH::Factory::sInstance, nullptr);

  Physics third;
  EXPECT_NE(JPH::Factory::sInstance, nullptr);
  addFloor(third);
  const JPH::BodyID again = addCube(third, JPH::RVec3(0, 2, 0));
  simulate(third, 2.0f);
  EXPECT_NEAR(heightOf(third, again), 0.5f, 0.03f);
}

TEST(PhysicsWorld, WorkerThreadsLeaveOneHardwareThreadToTheCaller) {
  const struct {
    // Zero is what the standard library reports when the count is unknown. It must give 0 workers,
    // as 0 - 1 would wrap around in unsigned arithmetic.
    unsigned hardware;
    unsigned workers;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {8, 7}};
  for (const auto& c : cases) {
    EXPECT_EQ(workerThreadCount(c.hardware), c.workers) << c.hardware << " hardware threads";
  }
}

} // namespace
} // namespace ovra
