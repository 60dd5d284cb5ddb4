#pragma once
// The three ground textures the terrain blends by surface direction: grass
// and dirt for ground facing up, layered rock for the steep sides facing the
// X and Z axes. All of them tile seamlessly.

#include "Image.hpp"

namespace assetgen {

inline constexpr int kTerrainTextureSize = 512;

Image8 makeGrassTexture(int size);

enum class RockKind { Front, Side };
Image8 makeRockTexture(int size, RockKind kind);

} // namespace assetgen
