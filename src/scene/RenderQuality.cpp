#include "scene/RenderQuality.hpp"

#include "scene/ShadowMap.hpp"

namespace ovra {

namespace {
constexpr RenderQuality kFull{.resolutionScale = 1.0f,
                              .shadowTileSize = kShadowTileSize,
                              .tessellationScale = 1.0f,
                              .shadowCascades = kShadowCascadeCount};
constexpr RenderQuality kFast{
    .resolutionScale = 0.45f, .shadowTileSize = kShadowTileSize / 2, .tessellationScale = 0.5f, .shadowCascades = 2};
} // namespace

RenderQuality renderQuality(Quality quality) { return quality == Quality::Fast ? kFast : kFull; }

} // namespace ovra
