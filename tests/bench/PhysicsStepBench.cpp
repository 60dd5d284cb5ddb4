// One physics step of the game's full world: the heightfield, every tree
// trunk and the car, driven along the course by a simple autopilot so the
// car stays awake, rolls over the terrain and meets the trunks' broad phase.
// Each repetition times a single step, so the reported median is the median
// step.

#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include <benchmark/benchmark.h>
#include <glm/gtc/quaternion.hpp>

#include "game/course/Checkpoint.hpp"
#include "game/input/DriveKeys.hpp"
#include "game/course/GroundHeights.hpp"
#include "game/course/TreeLayout.hpp"
#include "game/world/Vehicle.hpp"
#include "game/car/VehiclePhysics.hpp"
#include "physics/Physics.hpp"
#include "physics/TerrainPhysics.hpp"
#include "image/TextureFile.hpp"

#include <Jolt/Jolt.h>
#include <Jolt/Physics/PhysicsSystem.h>

using namespace tarvik;

namespace {

constexpr float kStep = 1.0f / 60.0f;

struct World {
  ovra::Physics physics;
  ovra::TerrainPhysics terrain{&physics};
  std::vector<Checkpoint> checkpoints;
  std::unique_ptr<VehiclePhysics> car;
  uint64_t collected = 0;

  explicit World(const std::string& assets) {
    auto heightmap = ovra::TextureFile::read(assets + "/textures/heightmap.png", 1, 16);
    auto ground = GroundHeights::load(assets + "/textures/heightmap.png");
    auto props = ovra::TextureFile::read(assets + "/textures/props.png", 3, 8);
    if (!heightmap || !ground || !props) {
      std::fprintf(stderr, "cannot read the generated assets under %s\n", assets.c_str());
      std::exit(1);
    }
    terrain.createBody(static_cast<const uint16_t*>(heightmap->pixels.get()), heightmap->width, heightmap->height);
    const std::span<const uint8_t> rgb(static_cast<const uint8_t*>(props->pixels.get()), props->byteSize());
    std::vector<TreeInstance> trees = findTrees(rgb, props->width, props->height);
    placeOnGround(trees, *ground);
    growTrees(trees);
    createTrunkBodies(physics, trees);
    checkpoints = findCheckpoints(rgb, props->width, props->height);
    placeOnGround(checkpoints, *ground);
    physics.getPhysicsSystem().OptimizeBroadPhase();
    car = std::make_unique<VehiclePhysics>(&physics, ovra::kSpawnPoint);
  }

  // Steers towards the next checkpoint, as a player holding the arrow keys would.
  void steer() {
    glm::vec3 position;
    glm::quat rotation;
    car->readChassisTransform(position, rotation);
    const glm::vec3 forward = rotation * glm::vec3(0, 0, 1);
    const glm::vec3 target = checkpoints[collected % checkpoints.size()].position;
    const glm::vec2 to(target.x - position.x, target.z - position.z);
    const float turn = std::atan2(forward.z * to.x - forward.x * to.y, forward.x * to.x + forward.z * to.y);
    const float angle = turn > 0.15f ? DriveKeys::kSteerAngle : (turn < -0.15f ? -DriveKeys::kSteerAngle : 0.0f);
    car->drive(angle, DriveKeys::kWheelSpeed);
    if (collectNext(checkpoints, collected % checkpoints.size(), car->chassisPosition()) !=
        collected % checkpoints.size()) {
      ++collected;
    }
  }
};

void PhysicsStep(benchmark::State& state) {
  static World world(TARVIK_ASSETS_DIR);
  for (auto _ : state) {
    state.PauseTiming();
    world.steer();
    state.ResumeTiming();
    world.physics.update(kStep);
  }
  state.counters["bodies"] = static_cast<double>(world.physics.getPhysicsSystem().GetNumBodies());
  state.counters["active"] = static_cast<double>(
      world.physics.getPhysicsSystem().GetNumActiveBodies(JPH::EBodyType::RigidBody));
}

// 3000 single steps: 50 simulated seconds of driving after a short settle.
BENCHMARK(PhysicsStep)->Iterations(1)->Repetitions(3000)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
