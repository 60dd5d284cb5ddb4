#include "game/QualityController.hpp"

#include <utility>

#include <spdlog/spdlog.h>

using namespace ovra;

namespace tarvik {

QualityController::QualityController(SettingsStore& settings, bool cpuDevice, Setters setters)
    : mCpuDevice(cpuDevice), mSetters(std::move(setters)) {
  mQuality = settings.get().quality;
  mTessellationFactor = settings.get().tessellationFactor;
  applyQuality(mQuality, true);
  mSubscription = settings.subscribe([this](const Settings& now, const Settings& before) {
    if (now.quality != before.quality) {
      mQuality = now.quality;
      mTessellationFactor = now.tessellationFactor;
      applyQuality(now.quality, true);
    } else if (now.tessellationFactor != before.tessellationFactor) {
      mTessellationFactor = now.tessellationFactor;
      applyDetail();
    }
  });
}

void QualityController::setTerrainDetail(std::function<void(float)> terrainDetail) {
  mSetters.terrainDetail = std::move(terrainDetail);
  applyDetail();
  // Building the course's world stalled the loop: no measure of the frames.
  settle();
}

// Runs between frames (at start, from an event or the UI built before the
// frame is recorded), so the shadow map's new tiles reach the next frame's
// light-space block.
void QualityController::applyQuality(Quality quality, bool chosen) {
  mRenderQuality = renderQuality(quality, mCpuDevice);
  if (mSetters.shadows) {
    mSetters.shadows(mRenderQuality.shadowTileSize, mRenderQuality.shadowCascades);
  }
  if (quality == Quality::Auto) {
    // Auto starts at its choice's scale when chosen.
    if (chosen) {
      mAutoScale.restart(mRenderQuality.resolutionScale);
      spdlog::info("Quality: Auto (scale {:.2f})", mAutoScale.getScale());
    }
    setScale(mAutoScale.getScale());
  } else {
    spdlog::info("Quality: {}", qualityName(quality));
    setScale(mRenderQuality.resolutionScale);
  }
  applyDetail();
}

void QualityController::applyDetail() {
  if (mSetters.terrainDetail) {
    mSetters.terrainDetail(mTessellationFactor * mRenderQuality.tessellationScale);
  }
}

void QualityController::setScale(float scale) {
  mScale = scale;
  if (mSetters.resolutionScale) {
    mSetters.resolutionScale(scale);
  }
}

void QualityController::onFrameTime(float seconds) {
  if (mQuality != Quality::Auto) {
    return;
  }
  if (const auto scale = mAutoScale.addFrame(seconds)) {
    setScale(*scale);
    spdlog::info("Quality: Auto (scale {:.2f})", *scale);
  }
}

} // namespace tarvik
