#pragma once
// The world the game builds from the generated maps: a 310 m square centred
// on the origin, heights 0 to 60 m, and the car's spawn point. Map pixel
// (column, row) lies at X = -155 + 310 * column / (width - 1) and
// Z = -155 + 310 * row / (height - 1).

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>

namespace assetgen {

inline constexpr float kWorldHalfExtent = 155.0f;
inline constexpr float kWorldSize = 2.0f * kWorldHalfExtent;
inline constexpr float kMaxTerrainHeight = 60.0f;
inline constexpr float kHeightScale = 65535.0f;

/// Chassis centre at the start; the car falls from here onto the ground.
inline const glm::vec3 kSpawnPoint{-7.5f, 12.5f, -70.0f};

/// World coordinate of pixel `index` along an axis of `size` pixels.
inline float pixelToWorld(float index, int size) { return -kWorldHalfExtent + kWorldSize * index / (size - 1); }

/// Fractional pixel index of a world coordinate along an axis of `size` pixels.
inline float worldToPixel(float world, int size) { return (world + kWorldHalfExtent) / kWorldSize * (size - 1); }

/// The pixel the game samples for a world coordinate: nearest, halves away
/// from zero, clamped to the map.
inline int nearestPixel(float world, int size) {
  return std::clamp(static_cast<int>(std::lround(worldToPixel(world, size))), 0, size - 1);
}

} // namespace assetgen
