#include "StarModel.hpp"

#include <array>
#include <cmath>
#include <numbers>

namespace assetgen {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kPoints = 5;
constexpr float kInnerRadius = 0.2f;
constexpr float kRimHalfThickness = 0.04f;
constexpr float kApexDepth = 0.18f;

MeshData buildStar() {
  // Ten rim corners alternate between the tips and the notches, counter-
  // clockwise seen from +Z, the first tip pointing up. The rim is a thin
  // wall; each face rises from the rim to an apex on the axis.
  std::array<glm::vec2, 2 * kPoints> rim;
  for (int i = 0; i < 2 * kPoints; ++i) {
    const float angle = 0.5f * kPi + kPi * static_cast<float>(i) / kPoints;
    const float r = (i % 2 == 0) ? kStarOuterRadius : kInnerRadius;
    rim[i] = r * glm::vec2(std::cos(angle), std::sin(angle));
  }
  const auto uv = [](glm::vec2 p) { return glm::vec2(0.5f + p.x, 0.5f - p.y); };

  MeshBuilder b;
  const glm::vec3 front{0.0f, 0.0f, kApexDepth};
  const glm::vec3 back{0.0f, 0.0f, -kApexDepth};
  for (std::size_t i = 0; i < rim.size(); ++i) {
    const glm::vec2 p = rim[i];
    const glm::vec2 q = rim[(i + 1) % rim.size()];
    const glm::vec3 pf{p, kRimHalfThickness};
    const glm::vec3 qf{q, kRimHalfThickness};
    const glm::vec3 pb{p, -kRimHalfThickness};
    const glm::vec3 qb{q, -kRimHalfThickness};
    b.triangle(front, pf, qf, uv({0.0f, 0.0f}), uv(p), uv(q));
    b.triangle(back, qb, pb, uv({0.0f, 0.0f}), uv(q), uv(p));
    const UvRect wall{uv(p), uv(q)};
    b.quad(pb, qb, qf, pf, wall);
  }
  return b.take();
}

} // namespace

GltfModel buildStarModel() {
  GltfModel model;
  model.materials.push_back({"gold", glm::vec4(1.0f, 0.84f, 0.22f, 1.0f), "", 0.35f});
  model.meshes.push_back({"star", buildStar(), 0});
  model.nodes.push_back({"star", 0, glm::vec3(0.0f), {}});
  model.roots = {0};
  return model;
}

} // namespace assetgen
