#include <bit>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>

#include <Jolt/Jolt.h>
#include <Jolt/Physics/Collision/CastResult.h>
#include <Jolt/Physics/Collision/NarrowPhaseQuery.h>
#include <Jolt/Physics/Collision/RayCast.h>
#include <Jolt/Physics/PhysicsSystem.h>
#include <gtest/gtest.h>

#include "base/World.hpp"
#include "physics/Physics.hpp"
#include "physics/TerrainPhysics.hpp"
#include "image/TextureFile.hpp"
#include "scene/Scene.hpp"
#include "scene/Terrain.hpp"

namespace ovra {
namespace {

TEST(TerrainMesh, PatchGridAndBufferSizes) {
  const TerrainMesh mesh = makeTerrainMesh();
  ASSERT_EQ(mesh.vertices.size() * sizeof(Vertex), 32768u);
  ASSERT_EQ(mesh.indices.size() * sizeof(uint32_t), 15376u);
  EXPECT_EQ(std::vector<uint32_t>(mesh.indices.begin(), mesh.indices.begin() + 4),
            (std::vector<uint32_t>{0, 32, 33, 1}));
  EXPECT_EQ(std::vector<uint32_t>(mesh.indices.end() - 4, mesh.indices.end()),
            (std::vector<uint32_t>{990, 1022, 1023, 991}));
  EXPECT_EQ(mesh.vertices[0].position, glm::vec3(-155, 0, -155));
  EXPECT_EQ(mesh.vertices[1023].position, glm::vec3(155, 0, 155));
  EXPECT_EQ(mesh.vertices[1023].texCoord, glm::vec2(1, 1));
}

// The car drives on the physics heightfield and is seen on the drawn terrain:
// both must give the same ground from the same pixels.
TEST(TerrainMesh, DrawnHeightMatchesThePhysicsHeightfield) {
  constexpr int kSize = 129;
  std::vector<uint16_t> pixels(kSize * kSize);
  for (int r = 0; r < kSize; ++r) {
    for (int c = 0; c < kSize; ++c) {
      const double h = 0.5 + 0.25 * std::sin(c * 0.07) + 0.2 * std::cos(r * 0.05 + c * 0.02);
      pixels[size_t(r) * kSize + size_t(c)] = uint16_t(std::lround(h * 65535.0));
    }
  }
  Physics physics;
  TerrainPhysics terrainPhysics(&physics);
  terrainPhysics.createBody(pixels.data(), kSize, kSize);

  auto physicsHeight = [&](float x, float z) -> std::optional<float> {
    const JPH::RRayCast ray{JPH::RVec3(x, 100.0f, z), JPH::Vec3(0.0f, -200.0f, 0.0f)};
    JPH::RayCastResult hit;
    if (!physics.getPhysicsSystem().GetNarrowPhaseQuery().CastRay(ray, hit)) {
      return std::nullopt;
    }
    return float(ray.GetPointOnRay(hit.mFraction).GetY());
  };
  for (const auto& [x, z] : {std::pair{-7.5f, -70.0f}, {0.0f, 0.0f}, {100.3f, -42.7f}, {-150.0f, 150.0f},
                             {33.3f, 121.9f}, {-88.8f, 12.1f}}) {
    const auto expected = physicsHeight(x, z);
    ASSERT_TRUE(expected.has_value()) << x << ", " << z;
    // Jolt stores heights with 8 bits per 4x4 block: a few centimetres.
    EXPECT_NEAR(terrainHeightAt(pixels.data(), kSize, kSize, x, z), *expected, 0.1f) << x << ", " << z;
  }
}

// A map of flat ground at height `ground` (0 to 1) with a raised square block.
std::vector<uint16_t> blockMap(int size, float ground, float block, float x0, float x1, float z0, float z1) {
  std::vector<uint16_t> pixels(size_t(size) * size_t(size));
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      const glm::vec3 p = mapPixelToWorld(float(column), float(row), size, size);
      const bool inside = p.x >= x0 && p.x <= x1 && p.z >= z0 && p.z <= z1;
      pixels[size_t(row) * size_t(size) + size_t(column)] = uint16_t(std::lround((inside ? block : ground) * 65535.0f));
    }
  }
  return pixels;
}

// Receiver boxes follow the ground: over flat ground they stand from its
// height to the given reach above it, and a cell holding part of a raised
// block (or bordering it, as the bilinear ground between pixels rises there)
// reaches up from the ground to above the block.
TEST(ShadowReceivers, BoxesRunFromTheLowestGroundToAboveTheHighest) {
  constexpr int kSize = 129;
  const std::vector<uint16_t> pixels = blockMap(kSize, 0.25f, 0.75f, 10.0f, 30.0f, 10.0f, 30.0f);
  const std::vector<ShadowReceiverBox> boxes = groundReceiverBoxes(pixels.data(), kSize, kSize, 31, 2.0f);
  ASSERT_EQ(boxes.size(), 31u * 31u);
  const float ground = 0.25f * kWorldMaxHeight;
  const float block = 0.75f * kWorldMaxHeight;
  auto boxAt = [&](float x, float z) {
    const int column = int((x + kWorldHalfExtent) / 10.0f);
    const int row = int((z + kWorldHalfExtent) / 10.0f);
    return boxes[size_t(row) * 31 + size_t(column)];
  };
  const struct {
    float x, z, lo, hi;
  } cases[] = {
      {-100.0f, -100.0f, ground, ground + 2.0f}, // flat ground far away
      {20.0f, 20.0f, block, block + 2.0f},       // on top of the block
      {7.0f, 20.0f, ground, block + 2.0f},       // the cell beside it, where the ground rises
  };
  for (const auto& c : cases) {
    const ShadowReceiverBox box = boxAt(c.x, c.z);
    EXPECT_NEAR(box.lo.y, c.lo, 0.01f) << c.x << ", " << c.z;
    EXPECT_NEAR(box.hi.y, c.hi, 0.01f) << c.x << ", " << c.z;
    EXPECT_LE(box.lo.x, c.x);
    EXPECT_GE(box.hi.x, c.x);
    EXPECT_LE(box.lo.z, c.z);
    EXPECT_GE(box.hi.z, c.z);
  }
  // The drawn ground anywhere lies inside its cell's box.
  for (float x = -150.0f; x < 150.0f; x += 3.7f) {
    for (float z = -150.0f; z < 150.0f; z += 4.3f) {
      const float h = terrainHeightAt(pixels.data(), kSize, kSize, x, z);
      EXPECT_GE(h, boxAt(x, z).lo.y - 1e-3f) << x << ", " << z;
      EXPECT_LE(h, boxAt(x, z).hi.y - 2.0f + 1e-3f) << x << ", " << z;
    }
  }
  EXPECT_TRUE(groundReceiverBoxes(nullptr, 0, 0, 31, 2.0f).empty());
}

bool casts(const ShadowCasterMask& mask, float x, float z) {
  const int p = int((x + kWorldHalfExtent) / Terrain::kCellSize);
  const int q = int((z + kWorldHalfExtent) / Terrain::kCellSize);
  return ((mask[q] >> p) & 1u) != 0u;
}

// The shadow pass draws only ground that can shade something else: flat
// ground never does, a block does on the side the light reaches and the
// patches around it, ground far from it does not, and a sun that does not
// descend leaves every patch in.
TEST(ShadowCasters, OnlyGroundThatShadesSomethingElse) {
  const glm::vec3 fromSouth = glm::normalize(glm::vec3(0.0f, -std::sin(0.45f), std::cos(0.45f)));
  const glm::vec3 fromEast = glm::normalize(glm::vec3(-1.0f, -0.6f, 0.2f));
  const std::vector<uint16_t> flat = blockMap(129, 0.3f, 0.3f, 0, 0, 0, 0);
  for (const glm::vec3& sun : {fromSouth, fromEast, glm::vec3(0.0f, -1.0f, 0.0f)}) {
    const ShadowCasterMask mask = findShadowCasterPatches(flat.data(), 129, 129, Terrain::kPatches, sun);
    EXPECT_EQ(mask, ShadowCasterMask{}) << "flat ground, light along " << sun.x << " " << sun.y << " " << sun.z;
  }

  // A block 30 m across and 30 m high in the middle; the light travels north (+z).
  const std::vector<uint16_t> hill = blockMap(257, 0.0f, 0.5f, -15.0f, 15.0f, -15.0f, 15.0f);
  const ShadowCasterMask mask = findShadowCasterPatches(hill.data(), 257, 257, Terrain::kPatches, fromSouth);
  EXPECT_TRUE(casts(mask, 0.0f, 12.0f)) << "the block's edge towards its shadow";
  EXPECT_TRUE(casts(mask, 0.0f, -12.0f)) << "the block's top, which the light reaches first";
  for (const glm::vec2 far : {glm::vec2(0.0f, 60.0f), glm::vec2(0.0f, -60.0f), glm::vec2(60.0f, 0.0f),
                              glm::vec2(-60.0f, 0.0f), glm::vec2(120.0f, 120.0f)}) {
    EXPECT_FALSE(casts(mask, far.x, far.y)) << "flat ground at " << far.x << ", " << far.y;
  }

  for (const glm::vec3& sun : {glm::vec3(0.0f, 0.0f, 1.0f), glm::vec3(0.3f, 0.5f, 0.0f), glm::vec3(0.0f)}) {
    const ShadowCasterMask all = findShadowCasterPatches(hill.data(), 257, 257, Terrain::kPatches, sun);
    for (uint32_t row = 0; row < Terrain::kPatches; ++row) {
      EXPECT_EQ(all[row], (1u << Terrain::kPatches) - 1u) << "row " << row;
    }
  }
}

// On the game's own heightmap under the default sun, most of the ground
// shades nothing but itself and stays out of the shadow pass.
TEST(ShadowCasters, TheGamesGroundUnderTheDefaultSunDrawsLessThanHalf) {
  auto heightmap = TextureFile::read(std::filesystem::path(TARVIK_ASSETS_DIR) / "textures/heightmap.png", 1, 16);
  ASSERT_TRUE(heightmap.has_value());
  const glm::vec3 sun(sunDirection(56.0f, 29.0f));
  const ShadowCasterMask mask = findShadowCasterPatches(static_cast<const uint16_t*>(heightmap->pixels.get()),
                                                        heightmap->width, heightmap->height, Terrain::kPatches, sun);
  int drawn = 0;
  for (const uint32_t row : mask) {
    drawn += std::popcount(row);
  }
  std::cout << "shadow casters: " << drawn << " of " << Terrain::kPatches * Terrain::kPatches << " patches\n";
  EXPECT_GT(drawn, 0);
  EXPECT_LT(drawn, int(Terrain::kPatches * Terrain::kPatches / 2));
}

} // namespace
} // namespace ovra
