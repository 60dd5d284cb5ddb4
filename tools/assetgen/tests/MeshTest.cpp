/*
 * Checks the geometry that MeshBuilder emits directly, with no model file in between: each shape
 * goes into a fresh builder and is read back as MeshData. One test sends a table of convex solids
 * through a shared triangle loop, comparing the winding with an inner point and with the stored
 * normals. The other fixes the corner order, texture coordinates and normal of a single quad.
 */
#include "Mesh.hpp"

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace assetgen::test {
namespace {

// `build` appends the shape to an empty builder; `inside` must lie strictly within that shape, in
// the same coordinates, or correctly wound faces would fail too.
struct Solid {
  const char* name;
  std::function<void(MeshBuilder&)> build;
  glm::vec3 inside;
};

TEST(MeshBuilder, EverySolidFacesOutwardsWithMatchingNormals) {
  // Every face of a convex solid faces away from any point inside it; a face
  // wound the wrong way round (or listed in the wrong corner order) faces
  // the inside instead.
  const UvRect uv{{0.0f, 0.0f}, {1.0f, 1.0f}};
  const Solid solids[] = {
      {"box", [&](MeshBuilder& b) { b.box({-1.0f, 0.0f, 2.0f}, {0.5f, 3.0f, 2.5f}, uv); }, {0.0f, 1.0f, 2.2f}},
      {"slanted hexahedron",
       [&](MeshBuilder& b) {
         // Corners run with x changing fastest, then y, then z, so bits 0, 1 and 2 of an index
         // choose the side: corner 5 (binary 101) is right, bottom, far z.
         b.hexahedron({{{-1.0f, 0.0f, -1.0f},
                        {1.0f, 0.0f, -1.0f},
                        {-0.6f, 1.0f, -0.8f},
                        {0.6f, 1.0f, -0.8f},
                        {-1.0f, 0.0f, 1.0f},
                        {1.0f, 0.0f, 1.0f},
                        {-0.6f, 1.0f, 0.2f},
                        {0.6f, 1.0f, 0.2f}}},
                      {uv, uv, uv, uv, uv, uv});
       },
       {0.0f, 0.5f, 0.0f}},
      {"lathe along X",
       [&](MeshBuilder& b) { b.lathe({1, 2, 3}, 0, {{-0.2f, 0.5f}, {0.0f, 0.6f}, {0.2f, 0.5f}}, 12, uv, uv); },
       {1.0f, 2.0f, 3.0f}},
      {"lathe along Y", [&](MeshBuilder& b) { b.lathe({0, 0, 0}, 1, {{0.0f, 0.4f}, {3.0f, 0.3f}}, 8, uv, uv, 0.4f); },
       {0.0f, 1.5f, 0.0f}},
      {"lathe along Z", [&](MeshBuilder& b) { b.lathe({0, 1, 0}, 2, {{-1.0f, 0.1f}, {1.0f, 0.1f}}, 6, uv, uv); },
       {0.0f, 1.0f, 0.0f}},
      {"cone", [&](MeshBuilder& b) { b.cone({0.0f, 2.0f, 0.0f}, 1.5f, 2.5f, 7, 0.3f, uv, uv); }, {0.0f, 2.5f, 0.0f}},
      {"cone cut below its tip",
       [&](MeshBuilder& b) { b.cone({0.0f, 2.0f, 0.0f}, 1.5f, 2.5f, 7, 0.3f, uv, uv, 0.4f); },
       {0.0f, 2.5f, 0.0f}},
  };
  for (const Solid& solid : solids) {
    SCOPED_TRACE(solid.name);
    MeshBuilder builder;
    solid.build(builder);
    const MeshData& mesh = builder.mesh();
    // An empty mesh would skip the loop and pass unchecked; a multiple of three keeps t + 2 in
    // range.
    ASSERT_FALSE(mesh.indices.empty());
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
      const glm::vec3 a = mesh.positions[mesh.indices[t]];
      const glm::vec3 b = mesh.positions[mesh.indices[t + 1]];
      const glm::vec3 c = mesh.positions[mesh.indices[t + 2]];
      // Left unnormalised because only the signs below matter. A zero-area triangle gives a zero
      // vector and so fails the strict comparisons.
      const glm::vec3 face = glm::cross(b - a, c - a);
      EXPECT_GT(glm::dot(face, (a + b + c) / 3.0f - solid.inside), 0.0f) << "triangle " << t / 3;
      for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_GT(glm::dot(face, mesh.normals[mesh.indices[t + k]]), 0.0f) << "triangle " << t / 3;
      }
    }
  }
}

TEST(MeshBuilder, QuadLaysItsTextureRectangleUpright) {
  MeshBuilder b;
  // Dividing by 256 turns x 0 to 128 into u 0 to 0.5 and y 32 to 96 into v 0.125 to 0.375; floats
  // hold these exactly, so exact comparison works.
  const UvRect uv = UvRect::pixels(0.0f, 32.0f, 128.0f, 96.0f, 256.0f);
  b.quad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, uv);
  const MeshData& mesh = b.mesh();
  // Bottom corners take the rectangle's bottom row (larger v), top corners
  // its top row; left to right follows u.
  EXPECT_EQ(mesh.texCoords[0], glm::vec2(0.0f, 96.0f / 256.0f));
  EXPECT_EQ(mesh.texCoords[1], glm::vec2(0.5f, 96.0f / 256.0f));
  EXPECT_EQ(mesh.texCoords[2], glm::vec2(0.5f, 32.0f / 256.0f));
  EXPECT_EQ(mesh.texCoords[3], glm::vec2(0.0f, 32.0f / 256.0f));
  EXPECT_EQ(mesh.normals[0], glm::vec3(0.0f, 0.0f, 1.0f));
}

} // namespace
} // namespace assetgen::test
