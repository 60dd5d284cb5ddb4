#include <gtest/gtest.h>

#include "scene/RenderQuality.hpp"
#include "scene/SceneTarget.hpp"
#include "scene/ShadowMap.hpp"

namespace ovra {
namespace {

bool same(const RenderQuality& a, const RenderQuality& b) {
  return a.resolutionScale == b.resolutionScale && a.shadowTileSize == b.shadowTileSize &&
         a.tessellationScale == b.tessellationScale && a.shadowCascades == b.shadowCascades;
}

// Full is the game as designed; Fast draws fewer pixels everywhere. Both are
// the same whatever the device.
TEST(RenderQuality, FullKeepsTheDesignedSettingsAndFastDrawsLess) {
  for (const bool cpu : {false, true}) {
    SCOPED_TRACE(cpu ? "CPU device" : "GPU");
    const RenderQuality full = renderQuality(Quality::Full, cpu);
    EXPECT_EQ(full.resolutionScale, 1.0f);
    EXPECT_EQ(full.shadowTileSize, kShadowTileSize);
    EXPECT_EQ(full.tessellationScale, 1.0f);
    EXPECT_EQ(full.shadowCascades, kShadowCascadeCount);

    const RenderQuality fast = renderQuality(Quality::Fast, cpu);
    EXPECT_EQ(fast.resolutionScale, kFastResolutionScale);
    EXPECT_LT(fast.shadowTileSize, kShadowTileSize);
    EXPECT_GT(fast.shadowTileSize, 0u);
    EXPECT_LE(fast.tessellationScale, 1.0f);
    EXPECT_GE(fast.shadowCascades, 1u);
  }
}

// Auto starts as Fast where the CPU rasterizes and as Full on a GPU.
TEST(RenderQuality, AutoStartsFromTheDevicesChoice) {
  EXPECT_TRUE(same(renderQuality(Quality::Auto, true), renderQuality(Quality::Fast, true)));
  EXPECT_TRUE(same(renderQuality(Quality::Auto, false), renderQuality(Quality::Full, false)));
}

TEST(SceneTarget, ScaledExtentRoundsAndKeepsAPixel) {
  struct Case {
    vk::Extent2D window;
    float scale;
    vk::Extent2D expected;
  };
  const Case cases[] = {
      {{1280, 720}, 1.0f, {1280, 720}},
      {{1280, 720}, 0.5f, {640, 360}},
      {{1281, 721}, 0.5f, {641, 361}}, // halves round up
      {{1, 1}, 0.5f, {1, 1}},          // never below a pixel
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scaledExtent(c.window, c.scale), c.expected) << c.window.width << "x" << c.window.height << " at " << c.scale;
  }
}

} // namespace
} // namespace ovra
