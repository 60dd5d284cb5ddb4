#include "Course.hpp"
#include "Heightmap.hpp"
#include "PropMap.hpp"
#include "TestSupport.hpp"
#include "VehicleLayout.hpp"
#include "base/World.hpp"

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace assetgen::test {
namespace {

using namespace ovra;

// What the game reads from the maps, decoded the way it decodes them.
struct World {
  Course course = buildCourse();
  Image16 heightmap = decodePng16(assetBytes("textures/heightmap.png"));
  Image8 props = decodePng(assetBytes("textures/props.png"), 3);
};

const World& world() {
  static const World w;
  return w;
}

/// Checkpoints as the game finds them: pixels with R = 255 and G = 0 grouped
/// by their blue value, each group's centroid mapped to the world.
std::map<int, std::vector<glm::vec2>> checkpointPixels(const Image8& props) {
  std::map<int, std::vector<glm::vec2>> groups;
  for (int row = 0; row < props.height; ++row) {
    for (int column = 0; column < props.width; ++column) {
      const std::uint8_t* p = props.at(column, row);
      if (p[0] == 255 && p[1] == 0) {
        groups[p[2]].push_back({static_cast<float>(column), static_cast<float>(row)});
      }
    }
  }
  return groups;
}

glm::vec2 centroidInWorld(const std::vector<glm::vec2>& pixels, const Image8& props) {
  glm::vec2 sum{0.0f};
  for (const glm::vec2 p : pixels) {
    sum += p;
  }
  const glm::vec2 c = sum / static_cast<float>(pixels.size());
  return {mapPixelToWorld(c.x, props.width), mapPixelToWorld(c.y, props.height)};
}

std::vector<glm::vec2> treePositions(const Image8& props) {
  std::vector<glm::vec2> trees;
  for (int row = 0; row < props.height; ++row) {
    for (int column = 0; column < props.width; ++column) {
      const std::uint8_t* p = props.at(column, row);
      if (p[0] == 0 && p[1] == 255 && p[2] == 0) {
        trees.push_back({mapPixelToWorld(static_cast<float>(column), props.width),
                         mapPixelToWorld(static_cast<float>(row), props.height)});
      }
    }
  }
  return trees;
}

float distanceToCourse(const Course& course, glm::vec2 p) {
  float best = INFINITY;
  const std::size_t n = course.centreline.size();
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec2 a = course.centreline[i];
    const glm::vec2 ab = course.centreline[(i + 1) % n] - a;
    const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    best = std::min(best, glm::distance(p, a + t * ab));
  }
  return best;
}

TEST(World, HeightmapIsASquareSixteenBitGreyMapUsingTheHeightRange) {
  const std::vector<std::uint8_t> png = assetBytes("textures/heightmap.png");
  EXPECT_TRUE(isSixteenBitPng(png));
  int fileChannels = 0;
  const Image16 map = decodePng16(png, &fileChannels);
  EXPECT_EQ(fileChannels, 1);
  EXPECT_EQ(map.width, map.height);
  const auto [low, high] = std::ranges::minmax(map.pixels);
  EXPECT_LT(low / kHeightScale * kWorldMaxHeight, 8.0f);
  EXPECT_GT(high / kHeightScale * kWorldMaxHeight, 40.0f);
}

TEST(World, GroundUnderTheSpawnPointLiesWellBelowTheCar) {
  // The car starts with its chassis centre at kSpawnPoint and its wheels hanging
  // about a metre lower; it must fall onto the ground, not start inside it.
  const Image16& map = world().heightmap;
  const glm::vec2 spawn{kSpawnPoint.x, kSpawnPoint.z};
  EXPECT_LT(sampleNearest(map, spawn), 8.0f);
  for (float dx = -3.0f; dx <= 3.0f; dx += 0.5f) {
    for (float dz = -4.0f; dz <= 4.0f; dz += 0.5f) {
      EXPECT_LT(sampleBilinear(map, spawn + glm::vec2(dx, dz)), kSpawnPoint.y - 3.0f);
    }
  }
}

TEST(World, CourseIsGentleEnoughForTheCarToDrive) {
  // Along the centre line the road climbs at most 12 %, and it is nearly
  // level across the car's track.
  const World& w = world();
  constexpr float kStep = 2.0f;
  constexpr float kHalfTrack = 2.0f;
  for (float s = 0.0f; s < w.course.length; s += kStep) {
    const glm::vec2 p = w.course.pointAt(s);
    const glm::vec2 ahead = w.course.pointAt(s + kStep);
    const float climb = std::abs(sampleBilinear(w.heightmap, ahead) - sampleBilinear(w.heightmap, p)) / kStep;
    EXPECT_LT(climb, 0.12f) << "at s = " << s;
    const glm::vec2 d = w.course.directionAt(s);
    const glm::vec2 side{-d.y, d.x};
    const float tilt = std::abs(sampleBilinear(w.heightmap, p + kHalfTrack * side) -
                                sampleBilinear(w.heightmap, p - kHalfTrack * side)) /
                       (2.0f * kHalfTrack);
    EXPECT_LT(tilt, 0.08f) << "at s = " << s;
  }
}

TEST(World, CheckpointsAreNumberedFromZeroWithoutGaps) {
  const auto groups = checkpointPixels(world().props);
  ASSERT_GE(groups.size(), 8u);
  ASSERT_LE(groups.size(), 12u);
  int expected = 0;
  for (const auto& [order, pixels] : groups) {
    EXPECT_EQ(order, expected++);
    EXPECT_GE(pixels.size(), 3u) << "checkpoint " << order << " should be a blob";
  }
}

TEST(World, CheckpointsLeadAroundTheCourseBackToTheStart) {
  const World& w = world();
  const auto groups = checkpointPixels(w.props);
  ASSERT_EQ(groups.size(), w.course.checkpoints.size());
  glm::vec2 previous{kSpawnPoint.x, kSpawnPoint.z};
  float chain = 0.0f;
  for (const auto& [order, pixels] : groups) {
    const glm::vec2 p = centroidInWorld(pixels, w.props);
    SCOPED_TRACE("checkpoint " + std::to_string(order));
    EXPECT_LT(distanceToCourse(w.course, p), 1.0f);
    EXPECT_LT(glm::distance(p, w.course.checkpoints[static_cast<std::size_t>(order)]), 1.0f);
    // Far enough apart that one is never collected with the previous one
    // (collection radius 8 m), close enough to see the next from the last.
    EXPECT_GT(glm::distance(p, previous), 30.0f);
    EXPECT_LT(glm::distance(p, previous), 110.0f);
    chain += glm::distance(p, previous);
    previous = p;
  }
  // The finish is back at the start.
  EXPECT_LT(glm::distance(previous, glm::vec2(kSpawnPoint.x, kSpawnPoint.z)), 1.0f);
  // One lap at the car's top speed (wheel speed 10 pi rad/s on 0.3 m
  // wheels, about 9.4 m/s) takes one to two minutes.
  const float topSpeed = 10.0f * std::numbers::pi_v<float> * vehicle::kWheelRadius;
  EXPECT_GT(w.course.length / topSpeed, 60.0f);
  EXPECT_LT(w.course.length / topSpeed, 100.0f);
  EXPECT_LE(chain, w.course.length);
}

TEST(World, TreesLineTheCourseWithoutBlockingIt) {
  const World& w = world();
  const std::vector<glm::vec2> trees = treePositions(w.props);
  EXPECT_GE(trees.size(), 200u);
  EXPECT_LE(trees.size(), 700u);
  // The valley floor is 16 m wide; the widest trunk (scale 3) reaches
  // 1.05 m from its tree's centre, 1.5 m at its corners.
  const float clearance = kValleyFloorHalfWidth + 1.5f;
  std::size_t lining = 0;
  for (const glm::vec2 tree : trees) {
    const float d = distanceToCourse(w.course, tree);
    EXPECT_GE(d, clearance) << "tree at " << tree.x << ", " << tree.y;
    lining += d < 25.0f ? 1 : 0;
    for (const glm::vec2 checkpoint : w.course.checkpoints) {
      EXPECT_GE(glm::distance(tree, checkpoint), 12.0f) << "tree at " << tree.x << ", " << tree.y;
    }
    // The starting camera, 15 m from the car, must not sit in a crown.
    EXPECT_GE(glm::distance(tree, glm::vec2(kSpawnPoint.x, kSpawnPoint.z)), 20.0f);
  }
  EXPECT_GE(lining, trees.size() / 3) << "most trees should line the course";
}

TEST(World, PropMapHoldsOnlyCheckpointsTreesAndBlack) {
  const Image8& props = world().props;
  for (int row = 0; row < props.height; ++row) {
    for (int column = 0; column < props.width; ++column) {
      const std::uint8_t* p = props.at(column, row);
      const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
      const bool tree = p[0] == 0 && p[1] == 255 && p[2] == 0;
      const bool checkpoint = p[0] == 255 && p[1] == 0;
      ASSERT_TRUE(black || tree || checkpoint) << "pixel " << column << ", " << row;
    }
  }
}

TEST(World, SameMappingForMapsOfDifferentSizes) {
  // Pixel (0, 0) is the north-west corner, the last pixel the opposite one,
  // and the nearest-pixel lookup rounds halves away from zero and clamps.
  EXPECT_FLOAT_EQ(mapPixelToWorld(0.0f, 512), -kWorldHalfExtent);
  EXPECT_FLOAT_EQ(mapPixelToWorld(511.0f, 512), kWorldHalfExtent);
  EXPECT_FLOAT_EQ(mapPixelToWorld(128.0f, 257), 0.0f);
  EXPECT_EQ(nearestMapPixel(0.0f, 512), 256);   // 255.5 rounds up
  EXPECT_EQ(nearestMapPixel(-200.0f, 512), 0);
  EXPECT_EQ(nearestMapPixel(200.0f, 512), 511);
}

} // namespace
} // namespace assetgen::test
