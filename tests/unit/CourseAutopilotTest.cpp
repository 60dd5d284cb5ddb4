// The course can be won: a simple autopilot drives the car's physics over
// the generated terrain, among the generated trunks, through every generated
// checkpoint in order.

#include <cmath>
#include <cstdio>
#include <span>

#include <Jolt/Jolt.h>
#include <Jolt/Physics/PhysicsSystem.h>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "game/Checkpoints.hpp"
#include "game/DriveKeys.hpp"
#include "game/GroundHeights.hpp"
#include "game/Trees.hpp"
#include "game/Vehicle.hpp"
#include "game/VehiclePhysics.hpp"
#include "physics/Physics.hpp"
#include "physics/TerrainPhysics.hpp"
#include "rhi/TextureFile.hpp"

namespace {

const std::string kAssets = TARVIK_ASSETS_DIR;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kTimeLimit = 600.0f; // simulated seconds
// Steering is either full lock or zero, so without this band (0.15 radians, about 8.6 degrees to
// each side) the wheels would flip from lock to lock as the heading crosses the target.
constexpr float kStraightAhead = 0.15f; // radians within which the autopilot does not steer
constexpr float kStuckSeconds = 4.0f;
constexpr float kReverseSeconds = 1.5f;

TEST(CourseAutopilot, CollectsEveryCheckpointInOrder) {
  ovra::Physics physics;
  ovra::TerrainPhysics terrain(&physics);
  auto heightmap = ovra::rhi::TextureFile::read(kAssets + "/textures/heightmap.png", 1, 16);
  ASSERT_TRUE(heightmap.has_value()) << heightmap.error();
  // The cast to uint16_t relies on the read above asking for one channel of 16 bits; change both
  // together.
  terrain.createBody(static_cast<const uint16_t*>(heightmap->pixels.get()), heightmap->width, heightmap->height);
  auto ground = GroundHeights::load(kAssets + "/textures/heightmap.png");
  ASSERT_TRUE(ground.has_value());

  auto props = ovra::rhi::TextureFile::read(kAssets + "/textures/props.png", 3, 8);
  ASSERT_TRUE(props.has_value()) << props.error();
  // A view into the pixels of props, which must stay alive until both the trees and the
  // checkpoints have been found.
  const std::span<const uint8_t> rgb(static_cast<const uint8_t*>(props->pixels.get()), props->byteSize());
  std::vector<TreeInstance> trees = findTrees(rgb, props->width, props->height);
  // Height and growth are applied before the trunk bodies are built from these trees.
  placeOnGround(trees, *ground);
  growTrees(trees);
  const auto trunks = createTrunkBodies(physics, trees);
  EXPECT_EQ(trunks.size(), trees.size());
  std::vector<Checkpoint> checkpoints = findCheckpoints(rgb, props->width, props->height);
  placeOnGround(checkpoints, *ground);
  // An empty course would skip the loop and pass the last check as 0 == 0, so it has to fail here.
  ASSERT_FALSE(checkpoints.empty());
  physics.getPhysicsSystem().OptimizeBroadPhase();

  VehiclePhysics car(&physics, ovra::kSpawnPoint);
  uint64_t collected = 0;
  float time = 0.0f;
  float sinceProgress = 0.0f;
  float reversing = 0.0f;
  float bestDistance = 1e9f;
  while (collected < checkpoints.size() && time < kTimeLimit) {
    glm::vec3 position;
    glm::quat rotation;
    car.readChassisTransform(position, rotation);
    const glm::vec3 forward = rotation * glm::vec3(0, 0, 1);
    const glm::vec3 target = checkpoints[collected].position;
    // Height is left out of the distance; the y of this vector holds world z.
    const glm::vec2 toTarget = glm::vec2(target.x - position.x, target.z - position.z);
    const float distance = glm::length(toTarget);
    // Positive when the target lies to the car's left (+x for a car facing +z).
    const float turn = std::atan2(forward.z * toTarget.x - forward.x * toTarget.y,
                                  forward.x * toTarget.x + forward.z * toTarget.y);
    // For a car facing +z with the target 3 to +x and 4 ahead, turn is atan2(3, 4) = 0.64, above
    // 0.15, so it steers full left.
    float steer = 0.0f;
    if (turn > kStraightAhead) {
      steer = DriveKeys::kSteerAngle;
    } else if (turn < -kStraightAhead) {
      steer = -DriveKeys::kSteerAngle;
    }
    // Progress means 0.5 closer than the best so far, so jitter does not reset the timer, while
    // slow steady approach still adds up. Otherwise the else-if condition itself adds the step to
    // the timer.
    if (distance < bestDistance - 0.5f) {
      bestDistance = distance;
      sinceProgress = 0.0f;
    } else if ((sinceProgress += kStep) > kStuckSeconds) {
      reversing = kReverseSeconds; // backed out of whatever holds it, wheels turned the other way
      sinceProgress = 0.0f;
      // Progress is now measured from here: within the next 4 s, 1.5 s of them spent reversing,
      // the car must get 0.5 closer than this or it backs out again.
      bestDistance = distance;
    }
    if (reversing > 0.0f) {
      reversing -= kStep;
      car.drive(-steer, -DriveKeys::kWheelSpeed);
    } else {
      car.drive(steer, DriveKeys::kWheelSpeed);
    }
    physics.update(kStep);
    time += kStep;
    const uint64_t before = collected;
    collected = collectNext(checkpoints, collected, car.chassisPosition());
    if (collected != before) {
      // The next checkpoint lies at its own distance. Kept, the small distance to the one just
      // reached would make the approach to the next look like no progress.
      bestDistance = 1e9f;
      std::printf("checkpoint %llu of %zu at %.1f s\n", static_cast<unsigned long long>(collected),
                  checkpoints.size(), time);
    }
  }
  EXPECT_EQ(collected, checkpoints.size()) << "stuck before checkpoint " << collected << " after " << time << " s";
  std::printf("The autopilot finished the course in %.1f simulated seconds.\n", time);
}

} // namespace
