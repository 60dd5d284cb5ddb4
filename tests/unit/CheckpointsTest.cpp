#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/Checkpoints.hpp"
#include "game/course/GroundHeights.hpp"
#include "game/world/Trees.hpp"
#include "scene/Geometry.hpp"

using namespace tarvik;

namespace {

/// A black RGB map with some pixels painted.
struct PropPicture {
  int width;
  int height;
  std::vector<uint8_t> rgb = std::vector<uint8_t>(static_cast<size_t>(width * height * 3), 0);

  void paint(int column, int row, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* pixel = &rgb[static_cast<size_t>((row * width + column) * 3)];
    pixel[0] = r;
    pixel[1] = g;
    pixel[2] = b;
  }
};

TEST(CheckpointMap, BlobsOfOneBlueValueFormOneCheckpointAtTheirCentroid) {
  PropPicture map{11, 11};
  // Two separate blobs with B = 7: pixels (0, 0), (1, 0) and (8, 10).
  map.paint(0, 0, 255, 0, 7);
  map.paint(1, 0, 255, 0, 7);
  map.paint(8, 10, 255, 0, 7);
  const auto checkpoints = findCheckpoints(map.rgb, map.width, map.height);
  ASSERT_EQ(checkpoints.size(), 1u);
  EXPECT_EQ(checkpoints[0].order, 7);
  // Centroid (3, 10/3) on an 11-pixel grid: 31 m per pixel.
  EXPECT_NEAR(checkpoints[0].position.x, -155.0f + 31.0f * 3.0f, 1e-4f);
  EXPECT_NEAR(checkpoints[0].position.z, -155.0f + 31.0f * 10.0f / 3.0f, 1e-4f);
  EXPECT_EQ(checkpoints[0].position.y, 0.0f);
}

TEST(CheckpointMap, CourseRunsInAscendingBlueOrderWhateverTheScanOrder) {
  PropPicture map{5, 5};
  map.paint(0, 0, 255, 0, 10);
  map.paint(4, 4, 255, 0, 3);
  map.paint(2, 2, 255, 0, 200);
  // Not checkpoints: green present, or red not full.
  map.paint(1, 1, 255, 1, 0);
  map.paint(3, 3, 254, 0, 0);
  const auto checkpoints = findCheckpoints(map.rgb, map.width, map.height);
  ASSERT_EQ(checkpoints.size(), 3u);
  EXPECT_EQ(checkpoints[0].order, 3);
  EXPECT_EQ(checkpoints[1].order, 10);
  EXPECT_EQ(checkpoints[2].order, 200);
  // The last column and row lie on the +155 edge; the first on -155.
  EXPECT_FLOAT_EQ(checkpoints[0].position.x, 155.0f);
  EXPECT_FLOAT_EQ(checkpoints[0].position.z, 155.0f);
  EXPECT_FLOAT_EQ(checkpoints[1].position.x, -155.0f);
  EXPECT_FLOAT_EQ(checkpoints[2].position.x, 0.0f);
}

TEST(CheckpointMap, NoCheckpointPixelsMakeAnEmptyCourse) {
  PropPicture map{4, 3};
  map.paint(1, 1, 0, 255, 0);
  EXPECT_TRUE(findCheckpoints(map.rgb, map.width, map.height).empty());
}

TEST(GroundHeightsTest, NearestPixelRoundsHalvesAwayAndClampsAtTheEdges) {
  // A 3 x 2 map: columns at x = -155, 0, 155; rows at z = -155, 155.
  const GroundHeights ground({0, 13107, 26214, 39321, 52428, 65535}, 3, 2);
  struct Case {
    float x, z, metres;
  };
  const Case cases[] = {
      {-155.0f, -155.0f, 0.0f},  {0.0f, -155.0f, 12.0f},   {155.0f, 155.0f, 60.0f},
      {-77.5f, -155.0f, 12.0f},  // column 0.5 rounds away from zero, to 1
      {-77.6f, -155.0f, 0.0f},   // column 0.4990 rounds down
      {0.0f, 0.0f, 48.0f},       // row 0.5 rounds up: (1, 1)
      {-500.0f, -500.0f, 0.0f},  // off the map: clamped to the corner
      {1e9f, 1e9f, 60.0f},
      {NAN, NAN, 0.0f},          // no comparison clamps a NaN: it takes pixel 0
      {NAN, 155.0f, 36.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ground.heightAt(c.x, c.z), c.metres, 1e-4f) << c.x << ", " << c.z;
  }
}

TEST(GroundHeightsTest, CheckpointsOfAMapOfAnotherSizeUseTheSameWorldMapping) {
  PropPicture map{5, 5};
  map.paint(4, 0, 255, 0, 0); // x = +155, z = -155
  auto checkpoints = findCheckpoints(map.rgb, map.width, map.height);
  const GroundHeights ground({100, 200, 300, 400}, 2, 2);
  placeOnGround(checkpoints, ground);
  ASSERT_EQ(checkpoints.size(), 1u);
  EXPECT_NEAR(checkpoints[0].position.y, 200.0f / 65535.0f * 60.0f, 1e-5f);
}

TEST(GroundHeightsTest, ASideOfOnePixelPutsItsPropsOnTheMiddleLine) {
  // Its pixels once sat at 0 / 0 = NaN metres, and the ground under a NaN
  // was read far outside the heightmap.
  struct Case {
    int width, height, column, row;
    float x, z;
  };
  const Case cases[] = {
      {1, 3, 0, 2, 0.0f, 155.0f},
      {3, 1, 0, 0, -155.0f, 0.0f},
      {1, 1, 0, 0, 0.0f, 0.0f},
  };
  const GroundHeights ground({6553, 13107, 19660, 26214}, 2, 2);
  for (const Case& c : cases) {
    PropPicture map{c.width, c.height};
    map.paint(c.column, c.row, 255, 0, 4);
    auto checkpoints = findCheckpoints(map.rgb, map.width, map.height);
    map.paint(c.column, c.row, 0, 255, 0);
    auto trees = findTrees(map.rgb, map.width, map.height);
    placeOnGround(checkpoints, ground);
    placeOnGround(trees, ground);
    ASSERT_EQ(checkpoints.size(), 1u);
    ASSERT_EQ(trees.size(), 1u);
    const glm::vec3 expected(c.x, ground.heightAt(c.x, c.z), c.z);
    EXPECT_EQ(checkpoints[0].position, expected) << c.width << " x " << c.height;
    EXPECT_EQ(trees[0].position, expected) << c.width << " x " << c.height;
  }
}

TEST(CheckpointCollection, ReachIsInclusiveAndOneCheckpointPerFrame) {
  const std::vector<Checkpoint> course = {{0, {0, 0, 0}}, {1, {1, 0, 0}}, {2, {100, 0, 0}}};
  struct Case {
    uint64_t collected;
    glm::vec3 vehicle;
    uint64_t expected;
  };
  const Case cases[] = {
      {0, {8, 0, 0}, 1},         // exactly at the radius
      {0, {0, 8.001f, 0}, 0},    // just outside
      {0, {0, 0, 0}, 1},         // the next one is within reach too, but waits for the next frame
      {1, {0, 0, 0}, 2},         // which collects it
      {2, {0, 0, 0}, 2},         // the last one is far
      {2, {100, 4, 4}, 3},       // 3D distance: sqrt(32) < 8
      {3, {100, 0, 0}, 3},       // all collected: stays
  };
  for (const Case& c : cases) {
    EXPECT_EQ(collectNext(course, c.collected, c.vehicle), c.expected) << "collected " << c.collected;
  }
  EXPECT_EQ(collectNext({}, 0, {0, 0, 0}), 0u);
}

TEST(CheckpointCollection, SpinIsTenTimesFasterAtTheVehicleThanFarAway) {
  EXPECT_FLOAT_EQ(spinRate(0.0f), 10.0f);
  EXPECT_FLOAT_EQ(spinRate(80.0f * 80.0f), 1.0f);
  EXPECT_FLOAT_EQ(spinRate(1e6f), 1.0f);
  EXPECT_FLOAT_EQ(spinRate(40.0f * 40.0f), 5.5f); // smoothstep is 1/2 half way
  EXPECT_GT(spinRate(10.0f * 10.0f), spinRate(20.0f * 20.0f));
}

TEST(CheckpointCylinder, OpenTubeOfUnitRadiusAndHeight) {
  const ovra::Geometry tube = makeCheckpointCylinder();
  ASSERT_EQ(tube.vertices.size(), 96u);
  ASSERT_EQ(tube.indices.size(), 288u);
  for (const ovra::Vertex& v : tube.vertices) {
    EXPECT_NEAR(std::hypot(v.position.x, v.position.z), 1.0f, 1e-5f);
    EXPECT_TRUE(v.position.y == 0.0f || v.position.y == 1.0f);
    EXPECT_EQ(v.normal.y, 0.0f);
  }
  // The last segment closes the tube onto vertices 0 and 1.
  const std::vector<uint32_t> last(tube.indices.end() - 6, tube.indices.end());
  EXPECT_EQ(last, (std::vector<uint32_t>{94, 0, 1, 94, 1, 95}));
  for (uint32_t index : tube.indices) {
    EXPECT_LT(index, 96u);
  }
}

} // namespace
