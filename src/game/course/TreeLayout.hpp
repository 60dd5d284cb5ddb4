#pragma once
// Where the course's trees stand and the trunks the car collides with: one
// tree for every pure-green pixel of the prop map, each turned and sized by a
// fixed-seed generator so the forest is the same on every run. No drawing
// here, so the race simulation builds the same trunks as the drawn forest.

#include <Jolt/Jolt.h>

#include <Jolt/Math/Quat.h>
#include <Jolt/Physics/Body/BodyID.h>

#include <cstdint>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace ovra {
class Physics;
}

namespace tarvik {

class GroundHeights;

struct TreeInstance {
  glm::mat4 model{1.0f};
  glm::vec3 position{0.0f}; ///< world metres, y on the ground
  float angle = 0.0f;       ///< radians about +Y
  float scale = 1.0f;
};
static_assert(sizeof(TreeInstance) == 84);

/// The trunk body of one tree: a box standing on the ground under the tree.
struct TrunkBox {
  glm::vec3 halfExtents{0.0f};
  glm::vec3 centre{0.0f};
  JPH::Quat rotation = JPH::Quat::sIdentity();
};

/// Exactly (0, 255, 0): anything else, however close, is not a tree.
bool isTreePixel(uint8_t r, uint8_t g, uint8_t b);

/// One tree (y = 0, no size yet) per tree pixel of an RGB map of width x height
/// pixels, row by row, left to right.
std::vector<TreeInstance> findTrees(std::span<const uint8_t> rgb, int width, int height);

/// Puts every tree on the ground.
void placeOnGround(std::vector<TreeInstance>& trees, const GroundHeights& ground);

/// Gives every tree, in list order, its angle and scale from the fixed-seed
/// generator (two draws per tree) and its model matrix.
void growTrees(std::vector<TreeInstance>& trees);

TrunkBox trunkBox(const TreeInstance& tree);

/// A static trunk body per tree, in order; an invalid ID where the shape or
/// the body could not be made (logged).
std::vector<JPH::BodyID> createTrunkBodies(ovra::Physics& physics, const std::vector<TreeInstance>& trees);

} // namespace tarvik
