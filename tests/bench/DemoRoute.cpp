// Plans the demo drive: the autopilot of the course test, limited to what a
// player's fingers do (Up held, Left/Right pressed and released at most every
// 0.2 s), drives the real physics over the generated world and writes its key
// presses as "seconds key down|up" lines in simulated time. Then it replays
// that plan without feedback, with every press shifted by up to a frame or two
// as it would be when sent to the running game, and reports how far each
// replay gets, so a plan that only works with perfect timing shows up.
//
// Usage: demo-route ASSETS_DIR SECONDS [PLAN_FILE]

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <Jolt/Jolt.h>
#include <Jolt/Physics/PhysicsSystem.h>
#include <glm/gtc/quaternion.hpp>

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

constexpr float kStep = 1.0f / 60.0f;
constexpr float kDecision = 0.2f;      // seconds between steering decisions
constexpr float kStraightAhead = 0.12f; // radians within which no key is held

struct Press {
  float time;
  const char* key;
  bool down;
};

struct Assets {
  std::vector<uint16_t> heights;
  int heightWidth = 0, heightHeight = 0;
  std::vector<TreeInstance> trees;
  std::vector<Checkpoint> checkpoints;
};

Assets readAssets(const std::string& dir) {
  Assets assets;
  auto heightmap = ovra::rhi::TextureFile::read(dir + "/textures/heightmap.png", 1, 16);
  auto ground = GroundHeights::load(dir + "/textures/heightmap.png");
  auto props = ovra::rhi::TextureFile::read(dir + "/textures/props.png", 3, 8);
  if (!heightmap || !ground || !props) {
    std::fprintf(stderr, "demo-route: cannot read the assets under %s\n", dir.c_str());
    std::exit(1);
  }
  const auto* pixels = static_cast<const uint16_t*>(heightmap->pixels.get());
  assets.heights.assign(pixels, pixels + heightmap->width * heightmap->height);
  assets.heightWidth = heightmap->width;
  assets.heightHeight = heightmap->height;
  const std::span<const uint8_t> rgb(static_cast<const uint8_t*>(props->pixels.get()), props->byteSize());
  assets.trees = findTrees(rgb, props->width, props->height);
  placeOnGround(assets.trees, *ground);
  growTrees(assets.trees);
  assets.checkpoints = findCheckpoints(rgb, props->width, props->height);
  placeOnGround(assets.checkpoints, *ground);
  return assets;
}

// One world as the game builds it, with the car at the spawn point.
struct World {
  ovra::Physics physics;
  ovra::TerrainPhysics terrain{&physics};
  std::unique_ptr<VehiclePhysics> car;

  explicit World(const Assets& assets) {
    terrain.createBody(assets.heights.data(), assets.heightWidth, assets.heightHeight);
    createTrunkBodies(physics, assets.trees);
    physics.getPhysicsSystem().OptimizeBroadPhase();
    car = std::make_unique<VehiclePhysics>(&physics, kVehicleSpawnPoint);
  }
};

float steerOf(int steer) { return static_cast<float>(steer) * DriveKeys::kSteerAngle; }

const char* keyOf(int steer) { return steer > 0 ? "Left" : "Right"; }

// Drives with feedback and records the presses.
std::vector<Press> plan(const Assets& assets, float seconds, uint64_t& collected) {
  World world(assets);
  std::vector<Press> presses{{0.0f, "Up", true}};
  int steer = 0;
  collected = 0;
  const auto& checkpoints = assets.checkpoints;
  for (int step = 0; step * kStep < seconds; ++step) {
    const float time = step * kStep;
    const int decisionEvery = static_cast<int>(std::lround(kDecision / kStep));
    if (step % decisionEvery == 0 && collected < checkpoints.size()) {
      glm::vec3 position;
      glm::quat rotation;
      world.car->readChassisTransform(position, rotation);
      const glm::vec3 forward = rotation * glm::vec3(0, 0, 1);
      const glm::vec3 target = checkpoints[collected].position;
      const glm::vec2 to(target.x - position.x, target.z - position.z);
      const float turn = std::atan2(forward.z * to.x - forward.x * to.y, forward.x * to.x + forward.z * to.y);
      const int wanted = turn > kStraightAhead ? 1 : (turn < -kStraightAhead ? -1 : 0);
      if (wanted != steer) {
        if (steer != 0) {
          presses.push_back({time, keyOf(steer), false});
        }
        if (wanted != 0) {
          presses.push_back({time, keyOf(wanted), true});
        }
        steer = wanted;
      }
    }
    world.car->drive(steerOf(steer), DriveKeys::kWheelSpeed);
    world.physics.update(kStep);
    collected = collectNext(checkpoints, collected, world.car->chassisPosition());
  }
  if (steer != 0) {
    presses.push_back({seconds, keyOf(steer), false});
  }
  presses.push_back({seconds, "Up", false});
  return presses;
}

// Plays the presses without feedback, each shifted by `shift(time)`.
uint64_t replay(const Assets& assets, const std::vector<Press>& presses, float seconds, std::mt19937& random,
                float jitter) {
  World world(assets);
  std::uniform_real_distribution<float> shift(-jitter, jitter);
  std::vector<Press> shifted = presses;
  for (Press& press : shifted) {
    press.time = std::max(0.0f, press.time + shift(random));
  }
  std::stable_sort(shifted.begin(), shifted.end(), [](const Press& a, const Press& b) { return a.time < b.time; });
  bool left = false, right = false, up = false;
  size_t next = 0;
  uint64_t collected = 0;
  for (int step = 0; step * kStep < seconds; ++step) {
    const float time = step * kStep;
    while (next < shifted.size() && shifted[next].time <= time) {
      const Press& press = shifted[next++];
      bool& key = std::string(press.key) == "Left" ? left : (std::string(press.key) == "Right" ? right : up);
      key = press.down;
    }
    const int steer = right ? -1 : (left ? 1 : 0);
    world.car->drive(steerOf(steer), up ? DriveKeys::kWheelSpeed : 0.0f);
    world.physics.update(kStep);
    collected = collectNext(assets.checkpoints, collected, world.car->chassisPosition());
  }
  return collected;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: demo-route ASSETS_DIR SECONDS [PLAN_FILE]\n");
    return 2;
  }
  const Assets assets = readAssets(argv[1]);
  const float seconds = std::stof(argv[2]);
  uint64_t planned = 0;
  const std::vector<Press> presses = plan(assets, seconds, planned);
  std::printf("plan: %zu presses, %llu of %zu checkpoints in %.0f s\n", presses.size(),
              static_cast<unsigned long long>(planned), assets.checkpoints.size(), seconds);
  std::mt19937 random(7);
  for (float jitter : {0.0f, 0.1f, 0.2f}) {
    std::printf("replays shifted by up to %.1f s:", jitter);
    for (int trial = 0; trial < 6; ++trial) {
      std::printf(" %llu", static_cast<unsigned long long>(replay(assets, presses, seconds, random, jitter)));
    }
    std::printf("\n");
  }
  if (argc > 3) {
    std::ofstream out(argv[3]);
    out << "# seconds key down|up: the demo drive, planned by demo-route\n";
    for (const Press& press : presses) {
      char line[64];
      std::snprintf(line, sizeof line, "%.3f %s %s\n", press.time, press.key, press.down ? "down" : "up");
      out << line;
    }
  }
  return 0;
}
