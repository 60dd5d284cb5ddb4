/*
 * Turns 16-bit heightmaps into ground in a real Jolt world and measures the result with vertical
 * rays. The pixel conversion is tested alone first, then the body built from it: its place, its
 * heights, its replacement and its removal. The image width sets the side of the square sample
 * grid, whatever the number of rows. Input that is refused must leave the previous ground
 * untouched.
 */
#include "physics/TerrainPhysics.hpp"

#include <Jolt/Physics/Body/BodyCreationSettings.h>
#include <Jolt/Physics/Body/BodyInterface.h>
#include <Jolt/Physics/Collision/CastResult.h>
#include <Jolt/Physics/Collision/NarrowPhaseQuery.h>
#include <Jolt/Physics/Collision/RayCast.h>
#include <Jolt/Physics/Collision/Shape/BoxShape.h>
#include <Jolt/Physics/PhysicsSystem.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../support/LogCapture.hpp"
#include "base/World.hpp"
#include "physics/Layers.hpp"
#include "physics/Physics.hpp"

namespace ovra {
namespace {

// The largest 16-bit pixel, which stands for 60 m.
constexpr std::uint16_t kTop = 65535;
constexpr int kSize = 64;

using Image = std::vector<std::uint16_t>;

// Fills the image row by row, with x along the row and z choosing it, so the pixel (x, z) is at z
// * width + x. The tests index samples the same way.
Image makeImage(int width, int height, const std::function<std::uint16_t(int x, int z)>& pixel) {
  Image image(static_cast<std::size_t>(width) * height);
  for (int z = 0; z < height; ++z) {
    for (int x = 0; x < width; ++x) {
      image[static_cast<std::size_t>(z) * width + x] = pixel(x, z);
    }
  }
  return image;
}

Image flatImage(int width, int height, std::uint16_t value) {
  return makeImage(width, height, [value](int, int) { return value; });
}

/// World Z (or X) of heightmap row (or column) i in an n-sample grid.
float worldCoordinate(float i, int n) { return -kWorldHalfExtent + i * kWorldExtent / static_cast<float>(n - 1); }

class TerrainPhysicsTest : public testing::Test {
protected:
  /// Height of the first surface hit by a vertical ray at (x, z), if any.
  std::optional<float> groundHeight(float x, float z) {
    // The second vector carries both direction and length, so the ray runs from y = 100 to y =
    // -100 and spans the whole 0 to 60 m range. A hit at 60 m has the fraction 40 / 200 = 0.2.
    const JPH::RRayCast ray{JPH::RVec3(x, 100.0f, z), JPH::Vec3(0.0f, -200.0f, 0.0f)};
    JPH::RayCastResult hit;
    if (!physics.getPhysicsSystem().GetNarrowPhaseQuery().CastRay(ray, hit)) {
      return std::nullopt;
    }
    return static_cast<float>(ray.GetPointOnRay(hit.mFraction).GetY());
  }

  // Counts the bodies of the whole world, which makes a leftover from an earlier heightmap
  // visible.
  JPH::uint bodyCount() { return physics.getPhysicsSystem().GetNumBodies(); }

  // Must be declared before the terrain: members are destroyed in reverse order, and the terrain's
  // destructor still needs the physics world to remove its body.
  Physics physics;
  TerrainPhysics terrain{&physics};
};

TEST(HeightSamples, PixelsMapOntoZeroToSixtyMetres) {
  // 13107 is a fifth of 65535 and gives 12 m. 32768 is just over half, so its expected value is
  // computed and not written as 30.
  const Image image{0, kTop, 32768, 13107};
  const std::vector<float> samples = heightSamplesFromPixels(image.data(), 2, 2);
  ASSERT_EQ(samples.size(), 4u);
  EXPECT_FLOAT_EQ(samples[0], 0.0f);
  EXPECT_FLOAT_EQ(samples[1], 60.0f);
  EXPECT_FLOAT_EQ(samples[2], 32768.0f / 65535.0f * 60.0f);
  EXPECT_FLOAT_EQ(samples[3], 12.0f);
}

TEST(HeightSamples, MissingRowsRepeatTheLastImageRow) {
  // Four columns but two rows: rows 2 and 3 of the grid come from row 1.
  const Image image = makeImage(4, 2, [](int x, int z) { return static_cast<std::uint16_t>(1000 * (z + 1) + x); });
  const std::vector<float> samples = heightSamplesFromPixels(image.data(), 4, 2);
  ASSERT_EQ(samples.size(), 16u);
  for (int z = 0; z < 4; ++z) {
    for (int x = 0; x < 4; ++x) {
      const int imageRow = z < 2 ? z : 1;
      EXPECT_FLOAT_EQ(samples[z * 4 + x], static_cast<float>(image[imageRow * 4 + x]) / 65535.0f * 60.0f)
          << "sample " << x << ", " << z;
    }
  }
}

TEST(HeightSamples, ExtraRowsAreIgnored) {
  // The surplus third row is at full height while the two rows in use hold 0 or 1, at most about
  // 0.001 m. Any leak from the third row would exceed the limit.
  const Image image = makeImage(2, 3, [](int x, int z) { return static_cast<std::uint16_t>(z == 2 ? kTop : x); });
  const std::vector<float> samples = heightSamplesFromPixels(image.data(), 2, 3);
  ASSERT_EQ(samples.size(), 4u);
  for (float sample : samples) {
    EXPECT_LT(sample, 0.01f);
  }
}

TEST_F(TerrainPhysicsTest, StartsWithoutBody) {
  EXPECT_TRUE(terrain.getBodyId().IsInvalid());
  EXPECT_EQ(terrain.getSampleCount(), 0u);
  EXPECT_TRUE(terrain.getHeightSamples().empty());
  EXPECT_EQ(bodyCount(), 0u);
}

TEST_F(TerrainPhysicsTest, FullWhiteHeightmapIsAFlatStaticGroundAtSixtyMetresOverTheSquare) {
  const Image image = flatImage(kSize, kSize, kTop);
  terrain.createBody(image.data(), kSize, kSize);

  ASSERT_FALSE(terrain.getBodyId().IsInvalid());
  EXPECT_EQ(terrain.getSampleCount(), static_cast<std::uint32_t>(kSize));
  EXPECT_EQ(terrain.getHeightSamples().size(), static_cast<std::size_t>(kSize * kSize));
  EXPECT_EQ(bodyCount(), 1u);
  JPH::BodyInterface& bodies = physics.getBodyInterface();
  EXPECT_TRUE(bodies.IsAdded(terrain.getBodyId()));
  EXPECT_EQ(bodies.GetMotionType(terrain.getBodyId()), JPH::EMotionType::Static);
  EXPECT_EQ(bodies.GetObjectLayer(terrain.getBodyId()), ObjectLayers::kStatic);

  // The corners are probed slightly inside the square, and the misses below a metre outside it, so
  // neither depends on how a ray exactly on the border is treated.
  const float inside = kWorldHalfExtent - 0.1f;
  const float points[][2] = {{0, 0}, {-inside, -inside}, {inside, inside}, {-inside, inside}, {100, -50}};
  for (const auto& p : points) {
    const std::optional<float> height = groundHeight(p[0], p[1]);
    ASSERT_TRUE(height.has_value()) << p[0] << ", " << p[1];
    EXPECT_NEAR(*height, 60.0f, 0.01f) << p[0] << ", " << p[1];
  }
  const float outside = kWorldHalfExtent + 1.0f;
  EXPECT_FALSE(groundHeight(outside, 0).has_value());
  EXPECT_FALSE(groundHeight(0, -outside).has_value());
}

TEST_F(TerrainPhysicsTest, SlopedHeightmapGivesTheHeightOfEachPointOfTheSquare) {
  // A plane rising one unit per column and two per row: the heightfield's
  // triangles reproduce it exactly, so every point checks the mapping of
  // columns to X, rows to Z and pixels to metres.
  constexpr float kUnits = 3.0f * (kSize - 1);
  const Image image = makeImage(kSize, kSize, [](int x, int z) {
    return static_cast<std::uint16_t>(std::lround((x + 2.0f * z) / kUnits * 65535.0f));
  });
  terrain.createBody(image.data(), kSize, kSize);

  // Rows weigh twice as much as columns, so swapping X and Z would show. For column 21, row 42 the
  // height is (21 + 84) / 189 * 60 = 33.33 m. The fractional points lie between samples and check
  // the surface there.
  const float gridPoints[][2] = {{0, 0}, {63, 0}, {0, 63}, {21, 42}, {10.5f, 30.25f}, {62.5f, 62.5f}};
  for (const auto& p : gridPoints) {
    const float x = worldCoordinate(p[0], kSize);
    const float z = worldCoordinate(p[1], kSize);
    const float expected = (p[0] + 2.0f * p[1]) / kUnits * 60.0f;
    // Rays exactly on the outer edge may slip past it; probe just inside.
    const float edge = kWorldHalfExtent - 0.01f;
    const std::optional<float> height = groundHeight(std::clamp(x, -edge, edge), std::clamp(z, -edge, edge));
    ASSERT_TRUE(height.has_value()) << "column " << p[0] << ", row " << p[1];
    // The tolerance covers the rounding to whole pixel values and the small shift of points moved
    // in from the edge.
    EXPECT_NEAR(*height, expected, 0.03f) << "column " << p[0] << ", row " << p[1];
  }
}

TEST_F(TerrainPhysicsTest, CubeDroppedOnTheGroundComesToRestOnIt) {
  const Image image = flatImage(kSize, kSize, kTop);
  terrain.createBody(image.data(), kSize, kSize);
  // BoxShape takes half extents, so this is a one metre cube. Its centre starts 5 m above the
  // ground and should end half a metre above it, at 60.5.
  const JPH::BodyCreationSettings settings(new JPH::BoxShape(JPH::Vec3(0.5f, 0.5f, 0.5f)), JPH::RVec3(12, 65, -30),
                                           JPH::Quat::sIdentity(), JPH::EMotionType::Dynamic, ObjectLayers::kDynamic);
  JPH::BodyInterface& bodies = physics.getBodyInterface();
  const JPH::BodyID cube = bodies.CreateAndAddBody(settings, JPH::EActivation::Activate);
  // 180 steps are three seconds, time for the cube to fall and settle.
  for (int i = 0; i < 180; ++i) {
    physics.update(1.0f / 60.0f);
  }
  EXPECT_NEAR(bodies.GetPosition(cube).GetY(), 60.5f, 0.03f);
  // Jolt wants a body taken out of the world before it is destroyed, so the order of these two
  // calls matters.
  bodies.RemoveBody(cube);
  bodies.DestroyBody(cube);
}

TEST_F(TerrainPhysicsTest, SecondHeightmapReplacesTheBody) {
  const Image low = flatImage(kSize, kSize, 21845); // 20 m
  const Image high = flatImage(kSize, kSize, kTop);
  terrain.createBody(low.data(), kSize, kSize);
  // Kept by value, because the next createBody() call changes what getBodyId() returns.
  const JPH::BodyID first = terrain.getBodyId();
  terrain.createBody(high.data(), kSize, kSize);

  EXPECT_EQ(bodyCount(), 1u);
  EXPECT_FALSE(physics.getBodyInterface().IsAdded(first));
  EXPECT_TRUE(physics.getBodyInterface().IsAdded(terrain.getBodyId()));
  // The fallback of -1 turns a missed ray into a plain failed comparison; reading an empty
  // optional would be undefined.
  EXPECT_NEAR(groundHeight(0, 0).value_or(-1.0f), 60.0f, 0.01f);
}

struct BadInput {
  const char* what;
  bool nullPixels;
  int width;
  int height;
  std::string message; // empty: the invalid-parameters line
};

// The cases run one after another on the same terrain, so each also shows that the ground survived
// those before it.
TEST_F(TerrainPhysicsTest, BadInputLogsAnErrorAndKeepsTheCurrentGround) {
  const Image ground = flatImage(kSize, kSize, 21845); // 20 m
  terrain.createBody(ground.data(), kSize, kSize);
  const JPH::BodyID body = terrain.getBodyId();

  const Image image = flatImage(kSize, kSize, kTop);
  // All but the last are refused by createBody()'s own check of the pointer and the sizes. The 4 x
  // 4 image passes that check and is turned down by Jolt when the shape is made, so it has another
  // message.
  const BadInput cases[] = {
      {"no pixels", true, kSize, kSize, ""},
      {"a file that failed to load", true, 0, 0, ""},
      {"zero width", false, 0, kSize, ""},
      {"zero height", false, kSize, 0, ""},
      {"negative width", false, -kSize, kSize, ""},
      {"negative height", false, kSize, -kSize, ""},
      {"too few samples for Jolt", false, 4, 4,
       "TerrainPhysics: Failed to create HeightFieldShape: HeightFieldShape: Sample count too low!"},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.what);
    // A new capture per case keeps the counts from adding up.
    test::LogCapture log;
    const std::uint16_t* pixels = c.nullPixels ? nullptr : image.data();
    terrain.createBody(pixels, c.width, c.height);

    const std::string expected =
        !c.message.empty()
            ? c.message
            : fmt::format("TerrainPhysics::createBody: Invalid parameters (pixels={}, width={}, height={})",
                          static_cast<const void*>(pixels), c.width, c.height);
    EXPECT_EQ(log.count(spdlog::level::err, expected), 1u);
    // Together with the line above, this says that the expected error is the only one.
    EXPECT_EQ(log.count(spdlog::level::err), 1u);
    EXPECT_EQ(terrain.getBodyId(), body);
    EXPECT_EQ(terrain.getSampleCount(), static_cast<std::uint32_t>(kSize));
    EXPECT_EQ(bodyCount(), 1u);
    // The ground is still at 20 m; the refused image would have put it at 60 m.
    EXPECT_NEAR(groundHeight(0, 0).value_or(-1.0f), 20.0f, 0.01f);
  }
}

// The failure comes after the size check, so this makes sure that no sample count is kept for a
// shape that was never made.
TEST_F(TerrainPhysicsTest, RejectedFirstHeightmapLeavesNoGround) {
  test::LogCapture log;
  const Image image = flatImage(3, 3, kTop);
  terrain.createBody(image.data(), 3, 3);
  EXPECT_EQ(log.count(spdlog::level::err,
                      "TerrainPhysics: Failed to create HeightFieldShape: HeightFieldShape: Sample count too low!"),
            1u);
  EXPECT_TRUE(terrain.getBodyId().IsInvalid());
  EXPECT_EQ(terrain.getSampleCount(), 0u);
  EXPECT_EQ(bodyCount(), 0u);
}

struct NonSquare {
  int height;
  float expectedAtRow40;
};

TEST_F(TerrainPhysicsTest, NonSquareHeightmapWarnsAndUsesTheWidth) {
  // Only the last image row is raised. With fewer rows than columns the grid
  // repeats that row up to row 63; with more rows it is never reached.
  const NonSquare cases[] = {{16, 60.0f}, {80, 0.0f}};
  for (const NonSquare& c : cases) {
    SCOPED_TRACE(c.height);
    test::LogCapture log;
    const int lastRow = c.height - 1;
    const Image image =
        makeImage(kSize, c.height, [lastRow](int, int z) -> std::uint16_t { return z == lastRow ? kTop : 0; });
    terrain.createBody(image.data(), kSize, c.height);

    EXPECT_EQ(log.count(spdlog::level::warn,
                        fmt::format("TerrainPhysics: Heightmap is not square ({}x{}), using width ({}) as sample count",
                                    kSize, c.height, kSize)),
              1u);
    EXPECT_EQ(terrain.getSampleCount(), static_cast<std::uint32_t>(kSize));
    // The second image replaces the first one's body, so the count stays at one over both rounds.
    EXPECT_EQ(bodyCount(), 1u);
    // Row 5 lies before the raised row in both images and must be at zero.
    EXPECT_NEAR(groundHeight(0, worldCoordinate(5, kSize)).value_or(-1.0f), 0.0f, 0.01f);
    EXPECT_NEAR(groundHeight(0, worldCoordinate(40, kSize)).value_or(-1.0f), c.expectedAtRow40, 0.01f);
  }
}

TEST_F(TerrainPhysicsTest, DestructorRemovesTheBody) {
  {
    // The inner scope ends this object's life before the checks. The fixture's own terrain never
    // gets a body here, so the count must return to zero.
    TerrainPhysics local(&physics);
    const Image image = flatImage(kSize, kSize, kTop);
    local.createBody(image.data(), kSize, kSize);
    EXPECT_EQ(bodyCount(), 1u);
  }
  EXPECT_EQ(bodyCount(), 0u);
  EXPECT_FALSE(groundHeight(0, 0).has_value());
}

} // namespace
} // namespace ovra
