#pragma once
// The tree: a straight trunk with the footprint and height of the physical
// trunk the game builds for a tree of scale 1 (0.7 x 0.7 wide, 3 high, from
// the ground up) and a crown of three stacked cones above it. Trunk and crown
// are separate meshes with their own materials on one shared texture.

#include "Gltf.hpp"
#include "Image.hpp"

namespace assetgen {

inline constexpr int kTreeTextureSize = 128;
inline constexpr const char* kTreeTextureUri = "textures/tree_baseColor.png";
inline constexpr float kTrunkWidth = 0.7f;
inline constexpr float kTrunkHeight = 3.0f;

GltfModel buildTreeModel();
Image8 paintTreeTexture();

} // namespace assetgen
