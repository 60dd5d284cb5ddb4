#pragma once
// The player's car: a small boxy off-roader with a body and four wheel nodes
// ("wheel_FR", "wheel_FL", "wheel_RR", "wheel_RL") sharing one wheel mesh,
// all textured from one atlas. The paint is a light neutral tone, so that
// the colour the game draws the car with shows through.

#include "Gltf.hpp"
#include "Image.hpp"

namespace assetgen {

inline constexpr int kVehicleTextureSize = 256;
inline constexpr const char* kVehicleTextureUri = "textures/luaz_transparent_baseColor.png";

GltfModel buildVehicleModel();
Image8 paintVehicleTexture();

} // namespace assetgen
