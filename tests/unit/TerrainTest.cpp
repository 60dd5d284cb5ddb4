#include <cmath>
#include <optional>

#include <Jolt/Jolt.h>
#include <Jolt/Physics/Collision/CastResult.h>
#include <Jolt/Physics/Collision/NarrowPhaseQuery.h>
#include <Jolt/Physics/Collision/RayCast.h>
#include <Jolt/Physics/PhysicsSystem.h>
#include <gtest/gtest.h>

#include "physics/Physics.hpp"
#include "physics/TerrainPhysics.hpp"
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

} // namespace
} // namespace ovra
