#include <Jolt/Jolt.h>

#include <Jolt/Physics/Body/BodyCreationSettings.h>
#include <Jolt/Physics/Body/BodyInterface.h>
#include <Jolt/Physics/Collision/CastResult.h>
#include <Jolt/Physics/Collision/NarrowPhaseQuery.h>
#include <Jolt/Physics/Collision/RayCast.h>
#include <Jolt/Physics/Collision/Shape/BoxShape.h>
#include <Jolt/Physics/PhysicsSystem.h>

#include <cstdint>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/vector_relational.hpp>
#include <gtest/gtest.h>

#include "game/course/GroundHeights.hpp"
#include "game/world/Trees.hpp"
#include "physics/Layers.hpp"
#include "physics/Physics.hpp"

using namespace tarvik;

namespace {

std::vector<uint8_t> blackMap(int width, int height) { return std::vector<uint8_t>(size_t(width * height * 3), 0); }

void paint(std::vector<uint8_t>& rgb, int width, int column, int row, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* pixel = &rgb[size_t((row * width + column) * 3)];
  pixel[0] = r;
  pixel[1] = g;
  pixel[2] = b;
}

TEST(TreePixels, OnlyExactGreenIsATree) {
  EXPECT_TRUE(isTreePixel(0, 255, 0));
  EXPECT_FALSE(isTreePixel(0, 254, 0));
  EXPECT_FALSE(isTreePixel(0, 255, 1));
  EXPECT_FALSE(isTreePixel(1, 255, 0));
  EXPECT_FALSE(isTreePixel(255, 0, 0));
}

TEST(TreePixels, EveryPixelIsOneTreeInScanOrder) {
  auto rgb = blackMap(5, 5);
  paint(rgb, 5, 3, 0, 0, 255, 0);
  paint(rgb, 5, 1, 2, 0, 255, 0);
  paint(rgb, 5, 2, 2, 0, 255, 0); // neighbours are not merged
  paint(rgb, 5, 0, 4, 0, 254, 0);
  const auto trees = findTrees(rgb, 5, 5);
  ASSERT_EQ(trees.size(), 3u);
  EXPECT_EQ(trees[0].position, glm::vec3(77.5f, 0.0f, -155.0f));
  EXPECT_EQ(trees[1].position, glm::vec3(-77.5f, 0.0f, 0.0f));
  EXPECT_EQ(trees[2].position, glm::vec3(0.0f, 0.0f, 0.0f));
}

TEST(TreeGrowth, FixedSeedGivesTheSameForestWithTwoDrawsPerTreeInOrder) {
  std::vector<TreeInstance> trees(3);
  trees[1].position = {10.0f, 5.0f, -20.0f};
  growTrees(trees);

  // The generator's own sequence: a then b for each tree.
  std::mt19937 reference(12648430);
  for (const TreeInstance& tree : trees) {
    const uint32_t a = reference();
    const uint32_t b = reference();
    EXPECT_FLOAT_EQ(tree.angle, float(a >> 8) / 16777216.0f * 2.0f * std::numbers::pi_v<float>);
    EXPECT_FLOAT_EQ(tree.scale, 1.5f + 1.5f * (float(b >> 8) / 16777216.0f));
    EXPECT_GE(tree.scale, 1.5f);
    EXPECT_LT(tree.scale, 3.0f);
  }
  std::vector<TreeInstance> again(3);
  again[1].position = trees[1].position;
  growTrees(again);
  for (size_t i = 0; i < trees.size(); ++i) {
    EXPECT_EQ(again[i].angle, trees[i].angle);
    EXPECT_EQ(again[i].scale, trees[i].scale);
  }
  // The model matrix puts the tree's origin at its position and scales it.
  const glm::vec4 origin = trees[1].model * glm::vec4(0, 0, 0, 1);
  EXPECT_NEAR(origin.x, 10.0f, 1e-4f);
  EXPECT_NEAR(origin.y, 5.0f, 1e-4f);
  EXPECT_NEAR(origin.z, -20.0f, 1e-4f);
  const glm::vec4 top = trees[1].model * glm::vec4(0, 1, 0, 1);
  EXPECT_NEAR(top.y - origin.y, trees[1].scale, 1e-4f);
}

TEST(TreeGrowth, TreesStandOnTheSampledGround) {
  auto rgb = blackMap(3, 3);
  paint(rgb, 3, 2, 2, 0, 255, 0);
  auto trees = findTrees(rgb, 3, 3);
  // A 2 x 2 heightmap: the tree at (+155, +155) samples its last pixel.
  placeOnGround(trees, GroundHeights({0, 0, 0, 65535}, 2, 2));
  ASSERT_EQ(trees.size(), 1u);
  EXPECT_FLOAT_EQ(trees[0].position.y, 60.0f);
}

TEST(TrunkBoxes, ATreeOfScaleTwoHasASixMetreTrunkOnTheGround) {
  TreeInstance tree;
  tree.position = {4.0f, 10.0f, -3.0f};
  tree.scale = 2.0f;
  tree.angle = std::numbers::pi_v<float> / 2.0f;
  const TrunkBox box = trunkBox(tree);
  EXPECT_EQ(box.halfExtents, glm::vec3(0.7f, 3.0f, 0.7f));
  EXPECT_EQ(box.centre, glm::vec3(4.0f, 13.0f, -3.0f));
  EXPECT_NEAR(box.rotation.GetY(), std::sin(std::numbers::pi_v<float> / 4.0f), 1e-6f);
  EXPECT_NEAR(box.rotation.GetW(), std::cos(std::numbers::pi_v<float> / 4.0f), 1e-6f);
}

// Trees are grouped by where they stand, and a pass draws only the groups
// its view volume reaches, nearest first: far corners of the world fall out
// of a small box around one of them, a volume holding everything draws one
// range, and a camera in a corner draws its own corner's trees first.
TEST(TreeCells, OnlyTheCellsInsideAViewVolumeAreDrawnNearestFirst) {
  std::vector<TreeInstance> trees(5);
  const glm::vec3 spots[5] = {{140, 0, 140}, {-140, 0, -140}, {141, 0, 139}, {0, 0, 0}, {-139, 0, -141}};
  for (int i = 0; i < 5; ++i) {
    trees[i].position = spots[i];
    trees[i].scale = 1.0f + 0.1f * float(i);
  }
  const std::vector<TreeCell> cells = groupTreesIntoCells(trees, 8, 2.0f, 0.0f, 10.0f);
  ASSERT_EQ(cells.size(), 3u);
  uint32_t next = 0;
  for (const TreeCell& cell : cells) {
    EXPECT_EQ(cell.firstInstance, next);
    next += cell.instanceCount;
    for (uint32_t i = cell.firstInstance; i < cell.firstInstance + cell.instanceCount; ++i) {
      EXPECT_TRUE(glm::all(glm::lessThanEqual(cell.lo, trees[i].position)));
      EXPECT_TRUE(glm::all(glm::greaterThanEqual(cell.hi, trees[i].position + glm::vec3(0, 10, 0) * trees[i].scale)));
    }
  }
  EXPECT_EQ(next, 5u);
  // Sorted by cell, the order within a cell kept: the two south-west trees
  // first (as they came), the middle one, then the two north-east ones.
  EXPECT_EQ(trees[0].position, spots[1]);
  EXPECT_EQ(trees[1].position, spots[4]);
  EXPECT_EQ(trees[2].position, spots[3]);

  // A box 20 m across around the north-east corner, seen from above (the
  // view's x runs along -x of the world, its y along z).
  const glm::mat4 box = glm::orthoRH_ZO(-150.0f, -130.0f, 130.0f, 150.0f, -100.0f, 100.0f) *
                        glm::lookAtRH(glm::vec3(0, 50, 0), glm::vec3(0, 0, 0), glm::vec3(0, 0, 1));
  EXPECT_EQ(visibleTreeRanges(cells, box), (std::vector<InstanceRange>{{3, 2}}));
  const glm::mat4 everything = glm::orthoRH_ZO(-200.0f, 200.0f, -200.0f, 200.0f, -100.0f, 100.0f) *
                               glm::lookAtRH(glm::vec3(0, 50, 0), glm::vec3(0, 0, 0), glm::vec3(0, 0, 1));
  EXPECT_EQ(visibleTreeRanges(cells, everything), (std::vector<InstanceRange>{{0, 5}}));

  // On the ground in one corner, looking across the world to the other.
  const glm::mat4 lens = glm::perspectiveRH_ZO(glm::radians(90.0f), 1.0f, 0.1f, 1000.0f);
  const glm::vec3 up{0, 1, 0};
  const glm::mat4 fromNorthEast = lens * glm::lookAtRH(glm::vec3(150, 5, 150), glm::vec3(0, 5, 0), up);
  EXPECT_EQ(visibleTreeRanges(cells, fromNorthEast), (std::vector<InstanceRange>{{3, 2}, {2, 1}, {0, 2}}));
  const glm::mat4 fromSouthWest = lens * glm::lookAtRH(glm::vec3(-150, 5, -150), glm::vec3(0, 5, 0), up);
  EXPECT_EQ(visibleTreeRanges(cells, fromSouthWest), (std::vector<InstanceRange>{{0, 5}}));
}

// In the shadow pass a tree is drawn only where it can shade what the view
// reads: inside the cascade's box and its footprint. The trees stand in a
// row along x; a footprint holding x < 0 keeps the first two, one holding
// nothing keeps none.
TEST(TreeShadows, OnlyTreesReachingIntoTheFootprintAreDrawn) {
  std::vector<ovra::ShadowReceiverBox> boxes;
  for (float x : {-100.0f, -20.0f, 20.0f, 100.0f}) {
    boxes.push_back({{x - 2.0f, 0.0f, -2.0f}, {x + 2.0f, 10.0f, 2.0f}});
  }
  // Seen from above, clip x along world x over -150..150 m.
  const glm::mat4 light = glm::orthoRH_ZO(-150.0f, 150.0f, -150.0f, 150.0f, -100.0f, 100.0f) *
                          glm::lookAtRH(glm::vec3(0, 50, 0), glm::vec3(0, 0, 0), glm::vec3(0, 0, -1));
  ovra::ShadowFootprint west;
  west.edges[0] = {-1.0f, 0.0f, 0.0f, 0.0f}; // clip x <= 0
  EXPECT_EQ(treesInShadowFootprint(boxes, light, west), (std::vector<InstanceRange>{{0, 2}}));
  ovra::ShadowFootprint all;
  EXPECT_EQ(treesInShadowFootprint(boxes, light, all), (std::vector<InstanceRange>{{0, 4}}));
  ovra::ShadowFootprint none;
  none.edges.fill({0.0f, 0.0f, -1.0f, 0.0f});
  EXPECT_TRUE(treesInShadowFootprint(boxes, light, none).empty());
  // The cascade's box still counts: a narrower box leaves out the outer two.
  const glm::mat4 narrow = glm::orthoRH_ZO(-50.0f, 50.0f, -150.0f, 150.0f, -100.0f, 100.0f) *
                           glm::lookAtRH(glm::vec3(0, 50, 0), glm::vec3(0, 0, 0), glm::vec3(0, 0, -1));
  EXPECT_EQ(treesInShadowFootprint(boxes, narrow, all), (std::vector<InstanceRange>{{1, 2}}));
}

// The faded part is drawn only for trees the view fade can reach: within
// reach of the segment from the eye to the car, not past either end. Boxes
// 4 m wide, 10 m tall; the sight runs along x at 2 m up from 0 to 20 m.
TEST(TreeFade, OnlyTreesNearTheLineOfSightAreDrawnFaded) {
  struct Case {
    const char* name;
    glm::vec3 at; // the box's foot
    bool near;
  };
  const Case cases[] = {
      {"on the line", {10.0f, 0.0f, 0.0f}, true},
      {"beside it, within reach", {10.0f, 0.0f, 5.0f}, true},
      {"beside it, out of reach", {10.0f, 0.0f, 20.0f}, false},
      {"behind the eye", {-20.0f, 0.0f, 0.0f}, false},
      {"at the eye", {-1.0f, 0.0f, 1.0f}, true},
      {"past the car", {40.0f, 0.0f, 0.0f}, false},
  };
  const glm::vec3 eye{0.0f, 2.0f, 0.0f};
  const glm::vec3 car{20.0f, 2.0f, 0.0f};
  std::vector<ovra::ShadowReceiverBox> boxes;
  std::vector<InstanceRange> expected;
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    const glm::vec3 at = cases[i].at;
    boxes.push_back({at - glm::vec3(2.0f, 0.0f, 2.0f), at + glm::vec3(2.0f, 10.0f, 2.0f)});
    const std::vector<ovra::ShadowReceiverBox> one{boxes.back()};
    EXPECT_EQ(treesNearSight(one, eye, car, 3.75f).size(), cases[i].near ? 1u : 0u) << cases[i].name;
  }
  // In instance order, neighbours merged.
  EXPECT_EQ(treesNearSight(boxes, eye, car, 3.75f), (std::vector<InstanceRange>{{0, 2}, {4, 1}}));
  // A camera on the car: only what stands round it.
  EXPECT_EQ(treesNearSight(boxes, car, car, 3.75f), (std::vector<InstanceRange>{}));
}

class TrunkBodiesTest : public testing::Test {
protected:
  std::optional<JPH::RVec3> castRay(JPH::RVec3 from, JPH::Vec3 direction) {
    const JPH::RRayCast ray{from, direction};
    JPH::RayCastResult hit;
    if (!physics.getPhysicsSystem().GetNarrowPhaseQuery().CastRay(ray, hit)) {
      return std::nullopt;
    }
    return ray.GetPointOnRay(hit.mFraction);
  }

  ovra::Physics physics;
};

TEST_F(TrunkBodiesTest, TrunksStandWhereTheGreenPixelsAre) {
  auto rgb = blackMap(11, 11);
  paint(rgb, 11, 2, 3, 0, 255, 0);
  paint(rgb, 11, 8, 8, 0, 255, 0);
  auto trees = findTrees(rgb, 11, 11);
  placeOnGround(trees, GroundHeights(std::vector<uint16_t>(4, 21845), 2, 2)); // 20 m everywhere
  growTrees(trees);
  const std::vector<JPH::BodyID> ids = createTrunkBodies(physics, trees);
  ASSERT_EQ(ids.size(), 2u);

  JPH::BodyInterface& bodies = physics.getBodyInterface();
  for (size_t i = 0; i < ids.size(); ++i) {
    ASSERT_FALSE(ids[i].IsInvalid());
    EXPECT_TRUE(bodies.IsAdded(ids[i]));
    EXPECT_FALSE(bodies.IsActive(ids[i]));
    EXPECT_EQ(bodies.GetMotionType(ids[i]), JPH::EMotionType::Static);
    EXPECT_EQ(bodies.GetObjectLayer(ids[i]), ovra::ObjectLayers::kStatic);

    // Straight down onto the trunk: its top is 3 x scale above the ground.
    const glm::vec3 p = trees[i].position;
    const auto top = castRay(JPH::RVec3(p.x, 100.0f, p.z), JPH::Vec3(0.0f, -200.0f, 0.0f));
    ASSERT_TRUE(top.has_value());
    EXPECT_NEAR(top->GetY(), 20.0f + 3.0f * trees[i].scale, 1e-3f);
    EXPECT_EQ(bodies.GetPosition(ids[i]).GetY(), 20.0f + 1.5f * trees[i].scale);
  }
  // Pixel (2, 3) is at x = -93, z = -62: a sideways ray at trunk height hits it
  // within its half width (up to the diagonal of the turned box).
  const auto side = castRay(JPH::RVec3(-120.0f, 21.0f, -62.0f), JPH::Vec3(60.0f, 0.0f, 0.0f));
  ASSERT_TRUE(side.has_value());
  EXPECT_GT(side->GetX(), -93.0f - 0.35f * trees[0].scale * 1.5f);
  EXPECT_LT(side->GetX(), -93.0f);
  // Between the trees there is nothing.
  EXPECT_FALSE(castRay(JPH::RVec3(0.0f, 100.0f, 0.0f), JPH::Vec3(0.0f, -200.0f, 0.0f)).has_value());
}

TEST_F(TrunkBodiesTest, ADroppedBoxComesToRestOnATrunk) {
  std::vector<TreeInstance> trees(1);
  trees[0].position = {0.0f, 0.0f, 0.0f};
  growTrees(trees);
  createTrunkBodies(physics, trees);

  JPH::BodyInterface& bodies = physics.getBodyInterface();
  const JPH::BodyCreationSettings settings(new JPH::BoxShape(JPH::Vec3(0.2f, 0.2f, 0.2f)),
                                           JPH::RVec3(0.0f, 12.0f, 0.0f), JPH::Quat::sIdentity(),
                                           JPH::EMotionType::Dynamic, ovra::ObjectLayers::kDynamic);
  const JPH::BodyID box = bodies.CreateAndAddBody(settings, JPH::EActivation::Activate);
  for (int step = 0; step < 180; ++step) {
    physics.update(1.0f / 60.0f);
  }
  // Resting on the trunk top (3 x scale), not fallen through to the ground.
  EXPECT_NEAR(bodies.GetPosition(box).GetY(), 3.0f * trees[0].scale + 0.2f, 0.05f);
  bodies.RemoveBody(box);
  bodies.DestroyBody(box);
}

} // namespace
