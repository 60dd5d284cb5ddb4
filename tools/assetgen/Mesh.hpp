#pragma once
// Triangle meshes for the generated models, built from simple solids with
// flat (or, for round surfaces, smooth) normals. Faces are wound
// counter-clockwise seen from outside, as glTF expects.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace assetgen {

struct MeshData {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> texCoords;
  std::vector<std::uint32_t> indices;
};

/// A rectangle of the texture in UV units; v grows downwards (row 0 on top).
struct UvRect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};

  /// The rectangle of pixels [x0, x1) x [y0, y1) of a texture of `size` pixels.
  static UvRect pixels(float x0, float y0, float x1, float y1, float size);
  /// A single point at the rectangle's centre: the face takes one flat colour.
  UvRect centre() const;
  /// The same rectangle mirrored left to right.
  UvRect flippedU() const { return {{max.x, min.y}, {min.x, max.y}}; }
  glm::vec2 at(float u, float v) const { return min + glm::vec2(u, v) * (max - min); }
};

/// The eight corners of a hexahedron, indexed like a box: bit 0 selects +X,
/// bit 1 +Y and bit 2 +Z.
using Corners = std::array<glm::vec3, 8>;

enum Face { PosX, NegX, PosY, NegY, PosZ, NegZ };

class MeshBuilder {
public:
  /// A flat quad given bottom-left, bottom-right, top-right, top-left as seen
  /// from outside; the texture's rectangle is laid on it upright.
  void quad(glm::vec3 bl, glm::vec3 br, glm::vec3 tr, glm::vec3 tl, const UvRect& uv);
  void triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 ua, glm::vec2 ub, glm::vec2 uc);

  /// A six-sided solid; uv[f] textures face f (see Face).
  void hexahedron(const Corners& c, const std::array<UvRect, 6>& uv);
  void box(glm::vec3 min, glm::vec3 max, const std::array<UvRect, 6>& uv);
  void box(glm::vec3 min, glm::vec3 max, const UvRect& uv);

  /// A round solid about an axis through `centre` (0 = X, 1 = Y, 2 = Z), made
  /// of `segments` sectors. `profile` lists (position along the axis, radius)
  /// from one end to the other; both ends are closed with discs textured by
  /// `capUv` as a circle. The bands between profile points get smooth normals
  /// around the axis and map `sideUv` once around (u across the profile, v
  /// around). The first sector edge lies at angle `phase`.
  void lathe(glm::vec3 centre, int axis, const std::vector<glm::vec2>& profile, int segments, const UvRect& sideUv,
             const UvRect& capUv, float phase = 0.0f);

  /// A pointed cone standing on a disc at `base`, faceted, with a bottom.
  /// With `kept` below 1 only that fraction of its height above the base is
  /// built and the cut is left open, for a cone whose tip lies inside another
  /// solid: the faces that remain are those of the whole cone, with the same
  /// texture coordinates.
  void cone(glm::vec3 base, float radius, float height, int segments, float twist, const UvRect& sideUv,
            const UvRect& bottomUv, float kept = 1.0f);

  MeshData take() { return std::move(mMesh); }
  const MeshData& mesh() const { return mMesh; }

private:
  std::uint32_t vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv);

  MeshData mMesh;
};

} // namespace assetgen
