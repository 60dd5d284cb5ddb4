/*
 * Finds the trees painted in the prop map, gives them sizes and turns, and builds the physics
 * boxes for their trunks. The list is filled by findTrees, set on the ground by placeOnGround and
 * completed by growTrees, in that order; trunkBox and createTrunkBodies then read position, angle
 * and scale from it. Drawn tree and physical trunk agree because both come from the same
 * TreeInstance.
 */
#include "game/course/TreeLayout.hpp"

#include <Jolt/Physics/Body/Body.h>
#include <Jolt/Physics/Body/BodyCreationSettings.h>
#include <Jolt/Physics/Body/BodyInterface.h>
#include <Jolt/Physics/Collision/Shape/BoxShape.h>

#include <cmath>
#include <numbers>
#include <random>

#include <glm/gtc/matrix_transform.hpp>

#include "base/Log.hpp"
#include "base/World.hpp"
#include "game/course/GroundHeights.hpp"
#include "physics/Layers.hpp"
#include "physics/Physics.hpp"

using namespace ovra;

namespace tarvik {

namespace {
constexpr std::mt19937::result_type kTreeSeed = 12648430;
constexpr float kMinScale = 1.5f;
constexpr float kScaleRange = 1.5f;
constexpr float kUnitFraction = 1.0f / 16777216.0f; // 2^-24: the top 24 bits of a draw as [0, 1)

constexpr glm::vec3 kTrunkHalfExtents{0.35f, 1.5f, 0.35f}; // at scale 1
constexpr float kTrunkConvexRadius = 0.05f;
constexpr float kTrunkDensity = 1000.0f;
} // namespace

// The match is exact, so a pixel blended at a painted edge is not a tree.
bool isTreePixel(uint8_t r, uint8_t g, uint8_t b) { return r == 0 && g == 255 && b == 0; }

std::vector<TreeInstance> findTrees(std::span<const uint8_t> rgb, int width, int height) {
  std::vector<TreeInstance> trees;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const size_t at = 3 * (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column));
      if (isTreePixel(rgb[at], rgb[at + 1], rgb[at + 2])) {
        TreeInstance tree;
        tree.position = mapPixelToWorld(float(column), float(row), width, height);
        trees.push_back(tree);
      }
    }
  }
  return trees;
}

void placeOnGround(std::vector<TreeInstance>& trees, const GroundHeights& ground) {
  for (TreeInstance& tree : trees) {
    tree.position.y = ground.heightAt(tree.position.x, tree.position.z);
  }
}

void growTrees(std::vector<TreeInstance>& trees) {
  // A fixed seed and two draws per tree make the result depend only on the order of the list.
  // Adding a draw, or a tree in the middle, changes the look of the trees after it.
  std::mt19937 random(kTreeSeed);
  for (TreeInstance& tree : trees) {
    const uint32_t a = random();
    const uint32_t b = random();
    // Shifting to 24 bits keeps the value exact in a float, so the fraction cannot round up to 1.
    // A draw of 2^31 gives 2^23 * 2^-24 = 0.5: half a turn here, or a scale of 1.5 + 0.75 = 2.25
    // below.
    tree.angle = float(a >> 8) * kUnitFraction * 2.0f * std::numbers::pi_v<float>;
    tree.scale = kMinScale + kScaleRange * (float(b >> 8) * kUnitFraction);
    tree.model = glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), tree.position), tree.angle,
                                        glm::vec3(0.0f, 1.0f, 0.0f)),
                            glm::vec3(tree.scale));
  }
}

TrunkBox trunkBox(const TreeInstance& tree) {
  // Tree positions lie at the foot of the trunk, so the centre is raised by half the height: at
  // scale 2 the box is 6 m tall and its centre 3 m up. The quaternion takes half the angle and
  // turns about +Y, as the model matrix does.
  const glm::vec3 halfExtents = kTrunkHalfExtents * tree.scale;
  return {.halfExtents = halfExtents,
          .centre = tree.position + glm::vec3(0.0f, halfExtents.y, 0.0f),
          .rotation = JPH::Quat(0.0f, std::sin(tree.angle / 2.0f), 0.0f, std::cos(tree.angle / 2.0f))};
}

std::vector<JPH::BodyID> createTrunkBodies(Physics& physics, const std::vector<TreeInstance>& trees) {
  JPH::BodyInterface& bodies = physics.getBodyInterface();
  std::vector<JPH::BodyID> ids;
  ids.reserve(trees.size());
  for (const TreeInstance& tree : trees) {
    const TrunkBox box = trunkBox(tree);
    JPH::Ref<JPH::BoxShapeSettings> shapeSettings =
        new JPH::BoxShapeSettings(JPH::Vec3(box.halfExtents.x, box.halfExtents.y, box.halfExtents.z),
                                  kTrunkConvexRadius);
    shapeSettings->mDensity = kTrunkDensity;
    const JPH::ShapeSettings::ShapeResult shape = shapeSettings->Create();
    if (shape.HasError()) {
      spdlog::error("Trees: failed to create trunk BoxShape: {}", errorText(shape.GetError().c_str()));
      // An invalid id fills the place of a failed trunk, here and below, so that ids[i] still
      // belongs to trees[i].
      ids.emplace_back();
      continue;
    }
    const JPH::BodyCreationSettings settings(shape.Get(), JPH::RVec3(box.centre.x, box.centre.y, box.centre.z),
                                             box.rotation, JPH::EMotionType::Static, ObjectLayers::kStatic);
    JPH::Body* body = bodies.CreateBody(settings);
    if (body == nullptr) {
      spdlog::warn("Trees: failed to allocate trunk physics body (body limit reached?)");
      ids.emplace_back();
      continue;
    }
    // A static body does not move, so there is nothing to activate.
    bodies.AddBody(body->GetID(), JPH::EActivation::DontActivate);
    ids.push_back(body->GetID());
  }
  return ids;
}

} // namespace tarvik
