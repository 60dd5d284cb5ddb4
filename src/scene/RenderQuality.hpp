#pragma once
// What each quality choice asks of the renderer. "Full" is the game as
// designed: the 3D passes at the window's resolution, the full shadow tiles
// and the terrain detail the options window sets. "Fast" is for machines that
// rasterize on the CPU, where the cost follows the number of pixels shaded:
// the 3D passes at 0.45 of the window's size (scaled up under a full-resolution
// UI), shadow tiles of a quarter of the texels, the two near cascades only
// (shadows out to 70 m) and half the terrain detail. "Auto" takes Fast's
// shadows and terrain on a device that rasterizes on the CPU and Full's on a
// GPU, starts at that choice's resolution scale and lets AutoScale move it
// between Fast's and Full's.

#include <cstdint>

#include "base/Settings.hpp"

namespace ovra {

/// Fast's share of the window's size: also the lowest Auto goes to.
inline constexpr float kFastResolutionScale = 0.45f;

struct RenderQuality {
  float resolutionScale = 1.0f;    ///< of the window's size, for the 3D passes
  uint32_t shadowTileSize = 2048;  ///< texels per side of each cascade's tile
  float tessellationScale = 1.0f;  ///< times the options window's factor
  uint32_t shadowCascades = 3;     ///< cascades drawn, nearest first
};

/// What `quality` asks for on a device that rasterizes on the CPU (`cpuDevice`,
/// as lavapipe) or on a GPU. Only Auto depends on the device; its resolution
/// scale is where it starts.
RenderQuality renderQuality(Quality quality, bool cpuDevice);

} // namespace ovra
