#include <gtest/gtest.h>

#include "scene/RenderQuality.hpp"
#include "scene/SceneTarget.hpp"
#include "scene/ShadowMap.hpp"

namespace ovra {
namespace {

// Full is the game as designed; Fast draws fewer pixels everywhere.
TEST(RenderQuality, FullKeepsTheDesignedSettingsAndFastDrawsLess) {
  const RenderQuality full = renderQuality(Quality::Full);
  EXPECT_EQ(full.resolutionScale, 1.0f);
  EXPECT_EQ(full.shadowTileSize, kShadowTileSize);
  EXPECT_EQ(full.tessellationScale, 1.0f);
  EXPECT_EQ(full.shadowCascades, kShadowCascadeCount);

  const RenderQuality fast = renderQuality(Quality::Fast);
  EXPECT_LT(fast.resolutionScale, 1.0f);
  EXPECT_GT(fast.resolutionScale, 0.0f);
  EXPECT_LT(fast.shadowTileSize, kShadowTileSize);
  EXPECT_GT(fast.shadowTileSize, 0u);
  EXPECT_LE(fast.tessellationScale, 1.0f);
  EXPECT_GE(fast.shadowCascades, 1u);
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
