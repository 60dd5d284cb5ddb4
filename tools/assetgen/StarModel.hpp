#pragma once
// The checkpoint star: a bevelled five-pointed star about one unit across,
// standing upright in the XY plane and facing +Z, golden.

#include "Gltf.hpp"

namespace assetgen {

inline constexpr float kStarOuterRadius = 0.5f;

GltfModel buildStarModel();

} // namespace assetgen
