#pragma once
// The picture's quality as the settings choose it: the shadow map's tiles and
// cascades, the 3D passes' resolution scale (moved by AutoScale under Auto)
// and the terrain's detail. It listens to the settings and acts only on the
// values that changed: a quality choice reaches the shadows, the scale and
// the detail; the options window's terrain factor reaches the detail alone;
// any other setting reaches nothing.
//
// What it drives is given as three setters, so that it is tested without a
// device and the course's terrain can come and go under it.

#include <cstdint>
#include <functional>

#include "base/Settings.hpp"
#include "scene/AutoScale.hpp"
#include "scene/RenderQuality.hpp"

namespace tarvik {

class QualityController {
public:
  struct Setters {
    std::function<void(uint32_t tileSize, uint32_t cascades)> shadows;
    std::function<void(float scale)> resolutionScale;
    std::function<void(float factor)> terrainDetail; ///< may be empty while no course is built
  };

  /// Applies what `settings` holds now, then follows its changes while the
  /// controller lives. `cpuDevice`: the device rasterizes on the CPU.
  QualityController(ovra::SettingsStore& settings, bool cpuDevice, Setters setters);
  QualityController(const QualityController&) = delete;
  QualityController& operator=(const QualityController&) = delete;

  /// The terrain's detail setter, for a new course's terrain (applied at once).
  void setTerrainDetail(std::function<void(float factor)> terrainDetail);
  /// Under Auto, a frame's duration may move the resolution scale.
  void onFrameTime(float seconds);
  /// The next frames are slow for reasons of their own (a new course, a new
  /// swapchain): Auto does not count them.
  void settle() { mAutoScale.settle(); }

  const ovra::RenderQuality& getRenderQuality() const { return mRenderQuality; }
  float getResolutionScale() const { return mScale; }

private:
  void applyQuality(ovra::Quality quality, bool chosen);
  void applyDetail();
  void setScale(float scale);

  bool mCpuDevice;
  Setters mSetters;
  ovra::Quality mQuality = ovra::Quality::Auto;
  float mTessellationFactor = 1.0f;
  ovra::RenderQuality mRenderQuality;
  ovra::AutoScale mAutoScale{1.0f};
  float mScale = 1.0f;
  ovra::SettingsStore::Subscription mSubscription; ///< last: it goes first
};

} // namespace tarvik
