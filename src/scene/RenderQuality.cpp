/*
 * Picks one of two fixed presets from the quality choice, looking at the kind of device for Auto
 * alone.
 */
#include "scene/RenderQuality.hpp"

#include "scene/ShadowMap.hpp"

namespace ovra {

namespace {
constexpr RenderQuality kFull{.resolutionScale = 1.0f,
                              .shadowTileSize = kShadowTileSize,
                              .tessellationScale = 1.0f,
                              .shadowCascades = kShadowCascadeCount};
constexpr RenderQuality kFast{.resolutionScale = kFastResolutionScale,
                              .shadowTileSize = kShadowTileSize / 2,
                              .tessellationScale = 0.5f,
                              .shadowCascades = 2};
} // namespace

RenderQuality renderQuality(Quality quality, bool cpuDevice) {
  switch (quality) {
  case Quality::Fast: return kFast;
  case Quality::Auto: return cpuDevice ? kFast : kFull;
  // Leaves the switch for the final return, which also covers a value that matches no case.
  case Quality::Full: break;
  }
  return kFull;
}

} // namespace ovra
