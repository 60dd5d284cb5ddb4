/*
 * Paints the grass and rock textures pixel by pixel from layered noise. Each pixel gets its noise
 * values first, then a base colour that later steps tint, darken or cover, so the order of the
 * blends matters. Smooth layers are sampled over exactly one period across the image, which makes
 * opposite edges meet. Separate seed offsets keep the layers from repeating each other's pattern.
 */
#include "TerrainTextures.hpp"

#include "Noise.hpp"
#include "Painter.hpp"

#include <glm/common.hpp>
#include <glm/vec3.hpp>

#include <cmath>

namespace assetgen {
namespace {

// Lattice periods (cells across the texture) of the noise layers; each must
// divide into whole cells so that opposite edges meet.
constexpr int kPatchPeriod = 4;
constexpr int kDetailPeriod = 16;
// 128 cells across but 32 down make each feature four times as tall as it is wide, like upright
// blades.
constexpr int kBladePeriodX = 128;
constexpr int kBladePeriodY = 32;

} // namespace

Image8 makeGrassTexture(int size) {
  constexpr std::uint32_t kSeed = 0x6A55u;
  const glm::vec3 darkGrass{46.0f, 84.0f, 30.0f};
  const glm::vec3 lightGrass{98.0f, 138.0f, 50.0f};
  const glm::vec3 dryGrass{138.0f, 138.0f, 70.0f};
  const glm::vec3 dirt{112.0f, 88.0f, 60.0f};
  const glm::vec3 pebble{150.0f, 138.0f, 120.0f};

  Image8 image(size, size, 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The last pixel stops one step short of 1, where the next tile's pixel 0 follows on.
      const float u = static_cast<float>(x) / size;
      const float v = static_cast<float>(y) / size;
      const float patches = fbm(u * kPatchPeriod, v * kPatchPeriod, kSeed, 4, kPatchPeriod);
      const float dryness = fbm(u * kPatchPeriod, v * kPatchPeriod, kSeed + 1, 3, kPatchPeriod);
      const float dirtiness = fbm(u * kPatchPeriod, v * kPatchPeriod, kSeed + 2, 5, kPatchPeriod);
      const float detail = fbm(u * kDetailPeriod, v * kDetailPeriod, kSeed + 3, 2, kDetailPeriod);
      const float blades = valueNoise(u * kBladePeriodX, v * kBladePeriodY, kSeed + 4, kBladePeriodX, kBladePeriodY);
      const float speck = hashUnit(x, y, kSeed + 5);

      // Patches up to 0.3 are fully dark and those from about 0.75 fully light, stretching the
      // middle of the noise range.
      glm::vec3 c = glm::mix(darkGrass, lightGrass, glm::clamp((patches - 0.3f) * 2.2f, 0.0f, 1.0f));
      c = glm::mix(c, dryGrass, 0.6f * smoothstep(0.55f, 0.75f, dryness));
      // Brightness stays between about 0.76 and 1.24; rgb clamps whatever leaves the colour range.
      c *= 0.82f + 0.36f * blades * detail + 0.12f * (speck - 0.5f);
      const float dirtMask = smoothstep(0.63f, 0.7f, dirtiness);
      glm::vec3 ground = dirt * (0.85f + 0.3f * detail + 0.15f * (speck - 0.5f));
      // Picks about 1.5% of pixels, but a pebble shows only as far as dirtMask uncovers the
      // ground.
      if (speck > 0.985f) {
        ground = pebble;
      }
      c = glm::mix(c, ground, dirtMask);
      image.set(x, y, rgb(c));
    }
  }
  return image;
}

Image8 makeRockTexture(int size, RockKind kind) {
  const bool front = kind == RockKind::Front;
  const std::uint32_t seed = front ? 0x70C4u : 0x51DEu;
  const glm::vec3 dark = front ? glm::vec3{78.0f, 75.0f, 72.0f} : glm::vec3{90.0f, 78.0f, 64.0f};
  const glm::vec3 light = front ? glm::vec3{156.0f, 150.0f, 140.0f} : glm::vec3{166.0f, 146.0f, 116.0f};
  const glm::vec3 moss{78.0f, 98.0f, 52.0f};
  // Must be whole: with 9 layers, t at the bottom edge is t at the top plus 9, and the modulo
  // leads back to the same layer.
  const int layers = front ? 9 : 7;

  Image8 image(size, size, 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float u = static_cast<float>(x) / size;
      const float v = static_cast<float>(y) / size;
      // Strata: a whole number of layers down the texture, bent by tileable
      // noise, each with its own tone, a lit ledge on top and a shadow below.
      const float warp = fbm(u * kPatchPeriod, v * kPatchPeriod, seed, 3, kPatchPeriod);
      const float t = v * layers + 1.2f * warp;
      const float fl = std::floor(t);
      const int layer = static_cast<int>(fl) % layers;
      const float f = t - fl;
      const float tone = hashUnit(layer < 0 ? layer + layers : layer, 0, seed + 1);
      const float grain = fbm(u * kDetailPeriod, v * kDetailPeriod, seed + 2, 3, kDetailPeriod);
      // Joints: a few slightly wavering vertical cracks through each layer,
      // placed anew in every layer, so that the rock breaks into blocks.
      float crack = 0.0f;
      // Gives 3 to 5 joints, the same for all pixels of a layer because only the layer is hashed.
      const int joints = 3 + static_cast<int>(hashInts(layer, 1, seed + 3) % 3u);
      const float wobble = 0.012f * (valueNoise(u * 8.0f, v * 32.0f, seed + 4, 8, 32) - 0.5f);
      for (int j = 0; j < joints; ++j) {
        // Starting at 10 keeps these inputs apart from the 1 used for the joint count under the
        // same seed.
        const float at = hashUnit(layer, 10 + j, seed + 3);
        // With u at 0.98 and a joint at 0.02, d is 0.96 and the shorter way round is 0.04.
        float d = u + wobble - at;
        d -= std::floor(d);
        d = std::min(d, 1.0f - d); // distance across the texture's wrapping side edges
        // Measured in pixels, so cracks keep their width at any texture size: full within half a
        // pixel, gone at 1.6. Taking the maximum stops crossing joints from darkening twice.
        crack = std::max(crack, 1.0f - smoothstep(0.5f, 1.6f, d * size));
      }
      const float mossMask = smoothstep(0.64f, 0.74f, fbm(u * kPatchPeriod, v * kPatchPeriod, seed + 5, 4,
                                                           kPatchPeriod));
      const float speck = hashUnit(x, y, seed + 6);

      glm::vec3 c = glm::mix(dark, light, 0.3f + 0.45f * tone + 0.25f * grain);
      // v grows downwards, so a small f is the top of a layer and a large one its foot.
      if (f < 0.06f) {
        c *= 1.15f;
      } else if (f > 0.9f) {
        c *= 0.72f;
      }
      c *= 0.92f + 0.16f * (speck - 0.5f);
      c = glm::mix(c, moss, 0.35f * mossMask);
      // Comes after the moss so that cracks cut through it too, at up to half brightness.
      c *= 1.0f - 0.5f * crack;
      image.set(x, y, rgb(c));
    }
  }
  return image;
}

} // namespace assetgen
