/*
 * Builds triangle meshes from quads, boxes, lathed profiles and cones. Every shape appends to the
 * builder's single mesh through vertex(), whose returned indices form the triangles, so successive
 * calls accumulate. Faces do not share vertices, because each needs its own normals and texture
 * coordinates. Triangles run counter-clockwise as seen from the side their normal points to, and
 * changing a corner order turns a face inside out.
 */
#include "Mesh.hpp"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace assetgen {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// The axis is 0, 1 or 2 for x, y or z.
glm::vec3 axisVector(int axis) {
  glm::vec3 v{0.0f};
  v[axis] = 1.0f;
  return v;
}

} // namespace

// Converts pixel edges to texture fractions by one size for both directions, so the texture is
// taken as square: pixel 64 of 256 becomes 0.25.
UvRect UvRect::pixels(float x0, float y0, float x1, float y1, float size) {
  return {{x0 / size, y0 / size}, {x1 / size, y1 / size}};
}

// A rectangle shrunk to a point makes a whole face sample one spot, which gives it a uniform
// colour.
UvRect UvRect::centre() const {
  const glm::vec2 c = 0.5f * (min + max);
  return {c, c};
}

// The three arrays grow together and so keep equal lengths, which the glTF writer checks.
std::uint32_t MeshBuilder::vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
  mMesh.positions.push_back(p);
  mMesh.normals.push_back(n);
  mMesh.texCoords.push_back(uv);
  return static_cast<std::uint32_t>(mMesh.positions.size() - 1);
}

void MeshBuilder::quad(glm::vec3 bl, glm::vec3 br, glm::vec3 tr, glm::vec3 tl, const UvRect& uv) {
  // The cross product of the diagonals is the quad's area normal even when it
  // is slightly bent or collapses to a triangle.
  const glm::vec3 n = glm::normalize(glm::cross(tr - bl, tl - br));
  // The bottom corners get v = 1 because v runs downwards from the top of the rectangle.
  const std::uint32_t a = vertex(bl, n, uv.at(0.0f, 1.0f));
  const std::uint32_t b = vertex(br, n, uv.at(1.0f, 1.0f));
  const std::uint32_t c = vertex(tr, n, uv.at(1.0f, 0.0f));
  const std::uint32_t d = vertex(tl, n, uv.at(0.0f, 0.0f));
  mMesh.indices.insert(mMesh.indices.end(), {a, b, c, a, c, d});
}

// The corners must not lie on one line, or the cross product is zero and has no direction to
// normalise.
void MeshBuilder::triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 ua, glm::vec2 ub, glm::vec2 uc) {
  const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
  const std::uint32_t i = vertex(a, n, ua);
  const std::uint32_t j = vertex(b, n, ub);
  const std::uint32_t k = vertex(c, n, uc);
  mMesh.indices.insert(mMesh.indices.end(), {i, j, k});
}

void MeshBuilder::hexahedron(const Corners& c, const std::array<UvRect, 6>& uv) {
  // Corner order per face: bottom-left, bottom-right, top-right, top-left as
  // seen from outside; the top and bottom faces have -Z and +Z as "up".
  quad(c[5], c[1], c[3], c[7], uv[PosX]);
  // Bit 0 of a corner's index selects the +X side, bit 1 +Y and bit 2 +Z, so the -X face uses the
  // even corners.
  quad(c[0], c[4], c[6], c[2], uv[NegX]);
  quad(c[6], c[7], c[3], c[2], uv[PosY]);
  quad(c[0], c[1], c[5], c[4], uv[NegY]);
  quad(c[4], c[5], c[7], c[6], uv[PosZ]);
  quad(c[1], c[0], c[2], c[3], uv[NegZ]);
}

void MeshBuilder::box(glm::vec3 min, glm::vec3 max, const std::array<UvRect, 6>& uv) {
  Corners c;
  for (int i = 0; i < 8; ++i) {
    // Corner 5 is binary 101: max.x, min.y, max.z. Swapping min and max on one axis would mirror
    // the box and turn its faces inwards.
    c[i] = {(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
  }
  hexahedron(c, uv);
}

void MeshBuilder::box(glm::vec3 min, glm::vec3 max, const UvRect& uv) { box(min, max, {uv, uv, uv, uv, uv, uv}); }

// Spins a profile of (position along the axis, radius) points around the axis. The profile must
// not be empty, and for a solid it runs towards the positive axis: running backwards turns the
// sides inwards, and the caps assume the first point is the lower end.
void MeshBuilder::lathe(glm::vec3 centre, int axis, const std::vector<glm::vec2>& profile, int segments,
                        const UvRect& sideUv, const UvRect& capUv, float phase) {
  // (a, b, c) is a right-handed frame with a along the axis, so that a point
  // at angle t lies at centre + along * a + r * (cos t * b + sin t * c).
  const glm::vec3 a = axisVector(axis);
  // Taking the axes cyclically keeps the frame right-handed: for y, b is z and c is x.
  const glm::vec3 b = axisVector((axis + 1) % 3);
  const glm::vec3 c = axisVector((axis + 2) % 3);
  const auto radial = [&](int j) {
    const float t = phase + kTwoPi * static_cast<float>(j) / segments;
    return std::cos(t) * b + std::sin(t) * c;
  };
  const auto point = [&](glm::vec2 pr, int j) { return centre + pr.x * a + pr.y * radial(j); };

  const float bands = static_cast<float>(profile.size() - 1);
  for (std::size_t k = 0; k + 1 < profile.size(); ++k) {
    const glm::vec2 p0 = profile[k];
    const glm::vec2 p1 = profile[k + 1];
    // The profile's direction turned by a quarter, pointing outwards. From (0, 1) to (1, 0) it is
    // (1, 1) normalised, leaning towards the narrow end. Neighbouring profile points must differ,
    // or there is no direction.
    const glm::vec2 n2 = glm::normalize(glm::vec2(-(p1.y - p0.y), p1.x - p0.x));
    for (int j = 0; j < segments; ++j) {
      // Normals follow the angle, so shading is smooth around the axis, while each band keeps its
      // own slope and meets the next at a hard edge.
      const auto normal = [&](int jj) { return n2.x * a + n2.y * radial(jj); };
      const float u0 = static_cast<float>(k) / bands;
      const float u1 = static_cast<float>(k + 1) / bands;
      const float v0 = static_cast<float>(j) / segments;
      // The last segment reaches v = 1 on its own vertices; sharing those of the first would run
      // the texture backwards across the seam.
      const float v1 = static_cast<float>(j + 1) / segments;
      const std::uint32_t i0 = vertex(point(p0, j), normal(j), sideUv.at(u0, v0));
      const std::uint32_t i1 = vertex(point(p0, j + 1), normal(j + 1), sideUv.at(u0, v1));
      const std::uint32_t i2 = vertex(point(p1, j + 1), normal(j + 1), sideUv.at(u1, v1));
      const std::uint32_t i3 = vertex(point(p1, j), normal(j), sideUv.at(u1, v0));
      mMesh.indices.insert(mMesh.indices.end(), {i0, i1, i2, i0, i2, i3});
    }
  }

  const auto cap = [&](glm::vec2 pr, bool atEnd) {
    // A profile that ends on the axis is already closed.
    if (pr.y <= 0.0f) {
      return;
    }
    const glm::vec3 n = atEnd ? a : -a;
    const glm::vec3 middle = centre + pr.x * a;
    const auto capCoord = [&](int j) {
      const float t = phase + kTwoPi * static_cast<float>(j) / segments;
      // Fits the cap's circle into the rectangle; the sine is subtracted because v runs downwards.
      return capUv.at(0.5f + 0.5f * std::cos(t), 0.5f - 0.5f * std::sin(t));
    };
    for (int j = 0; j < segments; ++j) {
      const std::uint32_t m = vertex(middle, n, capUv.at(0.5f, 0.5f));
      const std::uint32_t p = vertex(point(pr, j), n, capCoord(j));
      const std::uint32_t q = vertex(point(pr, j + 1), n, capCoord(j + 1));
      // The two caps face opposite ways, so the lower one reverses its corner order.
      if (atEnd) {
        mMesh.indices.insert(mMesh.indices.end(), {m, p, q});
      } else {
        mMesh.indices.insert(mMesh.indices.end(), {m, q, p});
      }
    }
  };
  cap(profile.front(), false);
  cap(profile.back(), true);
}

// Makes a flat-shaded cone along +Y with a closed bottom. Below 1, kept cuts the tip off and
// leaves the top open: 0.5 ends the sides at half the height and half the radius.
void MeshBuilder::cone(glm::vec3 base, float radius, float height, int segments, float twist, const UvRect& sideUv,
                       const UvRect& bottomUv, float kept) {
  const glm::vec3 apex = base + glm::vec3(0.0f, height, 0.0f);
  const auto rim = [&](int j) {
    const float t = twist + kTwoPi * static_cast<float>(j) / segments;
    return base + radius * glm::vec3(std::cos(t), 0.0f, std::sin(t));
  };
  const float f = std::clamp(kept, 0.0f, 1.0f);
  for (int j = 0; j < segments; ++j) {
    const float u0 = static_cast<float>(j) / segments;
    const float u1 = static_cast<float>(j + 1) / segments;
    const glm::vec2 uvApex = sideUv.at(0.5f * (u0 + u1), 0.0f);
    // The uncut cone needs its own case: both cut points would coincide at the apex and the second
    // triangle would have no area for a normal.
    if (f >= 1.0f) {
      triangle(rim(j + 1), rim(j), apex, sideUv.at(u1, 1.0f), sideUv.at(u0, 1.0f), uvApex);
      continue;
    }
    // The facet below the cut: its rim edge and the points a fraction f of
    // the way up its two sides, as two triangles in the facet's plane.
    const glm::vec3 cut0 = glm::mix(rim(j), apex, f);
    const glm::vec3 cut1 = glm::mix(rim(j + 1), apex, f);
    // Mixing by the same fraction as the positions keeps the texture where it lies on the uncut
    // cone.
    const glm::vec2 uvCut0 = glm::mix(sideUv.at(u0, 1.0f), uvApex, f);
    const glm::vec2 uvCut1 = glm::mix(sideUv.at(u1, 1.0f), uvApex, f);
    triangle(rim(j + 1), rim(j), cut0, sideUv.at(u1, 1.0f), sideUv.at(u0, 1.0f), uvCut0);
    triangle(rim(j + 1), cut0, cut1, sideUv.at(u1, 1.0f), uvCut0, uvCut1);
  }
  for (int j = 0; j < segments; ++j) {
    // The twist is left out here, so the bottom's texture turns with the cone.
    const float t0 = kTwoPi * static_cast<float>(j) / segments;
    const float t1 = kTwoPi * static_cast<float>(j + 1) / segments;
    triangle(base, rim(j), rim(j + 1), bottomUv.at(0.5f, 0.5f),
             bottomUv.at(0.5f + 0.5f * std::cos(t0), 0.5f + 0.5f * std::sin(t0)),
             bottomUv.at(0.5f + 0.5f * std::cos(t1), 0.5f + 0.5f * std::sin(t1)));
  }
}

} // namespace assetgen
