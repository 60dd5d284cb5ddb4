// The quality follows the settings it is told of, and only those: each
// change reaches what it changes once, and nothing else is applied again.

#include "game/QualityController.hpp"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using ovra::Quality;
using ovra::Settings;

struct Applied {
  int shadows = 0;
  int scale = 0;
  int detail = 0;
  float lastScale = 0.0f;
  float lastDetail = 0.0f;
};

QualityController::Setters countInto(Applied& applied) {
  return {.shadows = [&applied](uint32_t, uint32_t) { ++applied.shadows; },
          .resolutionScale =
              [&applied](float scale) {
                ++applied.scale;
                applied.lastScale = scale;
              },
          .terrainDetail =
              [&applied](float factor) {
                ++applied.detail;
                applied.lastDetail = factor;
              }};
}

TEST(QualityController, EachSettingReachesWhatItChangesOnce) {
  ovra::SettingsStore settings(Settings{.quality = Quality::Full});
  Applied applied;
  QualityController quality(settings, true, countInto(applied));
  EXPECT_EQ(applied.shadows, 1);
  EXPECT_EQ(applied.scale, 1);
  EXPECT_EQ(applied.detail, 1);

  struct Case {
    const char* what;
    void (*edit)(Settings&);
    Applied expected; ///< calls added by the change
  };
  const Case cases[] = {
      {"the keys hint", [](Settings& s) { s.keysHint = false; }, {}},
      {"the chase camera", [](Settings& s) { s.chaseCamera = true; }, {}},
      {"the outline threshold", [](Settings& s) { s.edgeThreshold *= 2.0f; }, {}},
      {"the terrain's detail", [](Settings& s) { s.tessellationFactor = 1.5f; }, {.detail = 1}},
      {"the quality", [](Settings& s) { s.quality = Quality::Fast; }, {.shadows = 1, .scale = 1, .detail = 1}},
  };
  for (const Case& c : cases) {
    const Applied before = applied;
    settings.change(c.edit);
    EXPECT_EQ(applied.shadows - before.shadows, c.expected.shadows) << c.what;
    EXPECT_EQ(applied.scale - before.scale, c.expected.scale) << c.what;
    EXPECT_EQ(applied.detail - before.detail, c.expected.detail) << c.what;
  }
  // Fast on a CPU device: its scale and half the detail.
  EXPECT_FLOAT_EQ(applied.lastScale, ovra::kFastResolutionScale);
  EXPECT_FLOAT_EQ(applied.lastDetail, 1.5f * quality.getRenderQuality().tessellationScale);
}

TEST(QualityController, OnlyAutoFollowsTheFrameTimes) {
  ovra::SettingsStore settings(Settings{.quality = Quality::Full});
  Applied applied;
  // On a GPU, Auto starts at the full scale.
  QualityController quality(settings, false, countInto(applied));
  for (int i = 0; i < 600; ++i) {
    quality.onFrameTime(0.2f); // five frames a second
  }
  EXPECT_EQ(applied.scale, 1) << "Full holds its scale";

  settings.change([](Settings& s) { s.quality = Quality::Auto; });
  const float start = quality.getResolutionScale();
  for (int i = 0; i < 600; ++i) {
    quality.onFrameTime(0.2f);
  }
  EXPECT_LT(quality.getResolutionScale(), start) << "Auto draws fewer pixels on slow frames";
  EXPECT_EQ(applied.lastScale, quality.getResolutionScale());
}

} // namespace
} // namespace tarvik
