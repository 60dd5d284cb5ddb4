#include "TreeModel.hpp"

#include "Noise.hpp"
#include "Painter.hpp"

#include <glm/common.hpp>

#include <cmath>
#include <iterator>
#include <numbers>

namespace assetgen {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kBarkEnd = 64; // bark in the left half of the texture, needles in the right
constexpr int kTrunkSides = 8;
constexpr int kCrownSides = 8;

UvRect barkUv() {
  return UvRect::pixels(1.0f, 1.0f, kBarkEnd - 1.0f, kTreeTextureSize - 1.0f, static_cast<float>(kTreeTextureSize));
}

UvRect foliageUv() {
  return UvRect::pixels(kBarkEnd + 1.0f, 1.0f, kTreeTextureSize - 1.0f, kTreeTextureSize - 1.0f,
                        static_cast<float>(kTreeTextureSize));
}

MeshData buildTrunk() {
  // An octagon whose flats touch the sides of the square trunk collider,
  // slightly tapered towards the (hidden) top.
  MeshBuilder b;
  const float flatRadius = 0.5f * kTrunkWidth;
  const float cornerRadius = flatRadius / std::cos(kPi / kTrunkSides);
  const UvRect bark = barkUv();
  b.lathe({0.0f, 0.0f, 0.0f}, 1, {{0.0f, cornerRadius}, {kTrunkHeight, 0.75f * cornerRadius}}, kTrunkSides, bark,
          bark.centre(), kPi / kTrunkSides);
  return b.take();
}

struct CrownLayer {
  float base;
  float radius;
  float height;
  float twist;
};

MeshData buildCrown() {
  // Top layer first: seen from above, as the game's camera mostly sees a
  // tree, each layer hides part of the one below, and what is drawn first
  // spares the rasterizer the shading of what it hides.
  constexpr CrownLayer kLayers[] = {
      {4.1f, 0.85f, 2.1f, 0.15f},
      {3.0f, 1.25f, 2.3f, 0.4f},
      {1.8f, 1.6f, 2.6f, 0.0f},
  };
  MeshBuilder b;
  const UvRect foliage = foliageUv();
  const UvRect underside{foliage.at(0.0f, 0.8f), foliage.at(1.0f, 1.0f)};
  for (std::size_t i = 0; i < std::size(kLayers); ++i) {
    const CrownLayer& layer = kLayers[i];
    // A layer's tip, above the base of the layer over it, lies wholly inside
    // that layer (narrower at every height than the upper layer's faces reach
    // in), so it is left out: no one sees it, yet every pass, the sun's
    // shadow pass most of all, would draw it behind the layer above.
    const float kept = i == 0 ? 1.0f : (kLayers[i - 1].base - layer.base) / layer.height;
    b.cone({0.0f, layer.base, 0.0f}, layer.radius, layer.height, kCrownSides, layer.twist, foliage, underside, kept);
  }
  return b.take();
}

} // namespace

GltfModel buildTreeModel() {
  GltfModel model;
  model.materials.push_back({"bark", glm::vec4(1.0f), kTreeTextureUri, 0.9f});
  model.materials.push_back({"needles", glm::vec4(1.0f), kTreeTextureUri, 0.9f});
  // The crown before the trunk, which it mostly hides.
  model.meshes.push_back({"crown", buildCrown(), 1});
  model.meshes.push_back({"trunk", buildTrunk(), 0});
  model.nodes.push_back({"tree", -1, glm::vec3(0.0f), {1, 2}});
  model.nodes.push_back({"crown", 0, glm::vec3(0.0f), {}});
  model.nodes.push_back({"trunk", 1, glm::vec3(0.0f), {}});
  model.roots = {0};
  return model;
}

Image8 paintTreeTexture() {
  constexpr std::uint32_t kSeed = 0x7AEEu;
  Image8 t(kTreeTextureSize, kTreeTextureSize, 4);
  // Bark: furrows running along u, which the trunk maps along its height.
  paintRect(t, 0, 0, kBarkEnd, kTreeTextureSize, [&](int x, int y, float u, float v) {
    const float furrows = valueNoise(u * 4.0f, v * 24.0f, kSeed, 4, 24);
    const float knots = fbm(u * 4.0f, v * 4.0f, kSeed + 1, 3, 4);
    const glm::vec3 dark{58.0f, 40.0f, 28.0f};
    const glm::vec3 light{118.0f, 86.0f, 58.0f};
    glm::vec3 c = glm::mix(dark, light, 0.25f + 0.5f * furrows + 0.25f * knots);
    c *= 0.94f + 0.12f * hashUnit(x, y, kSeed + 2);
    return rgb(c);
  });
  // Needles: clumps of greens, lighter towards the top (v = 0), which the
  // cones map to their tips.
  paintRect(t, kBarkEnd, 0, kTreeTextureSize, kTreeTextureSize, [&](int x, int y, float u, float v) {
    const float clumps = fbm(u * 6.0f, v * 6.0f, kSeed + 3, 3, 6);
    const float needles = hashUnit(x, y, kSeed + 4);
    const glm::vec3 deep{24.0f, 62.0f, 34.0f};
    const glm::vec3 bright{76.0f, 134.0f, 58.0f};
    glm::vec3 c = glm::mix(deep, bright, glm::clamp(0.15f + 0.6f * clumps + 0.35f * (1.0f - v), 0.0f, 1.0f));
    c *= 0.88f + 0.24f * needles;
    return rgb(c);
  });
  return t;
}

} // namespace assetgen
