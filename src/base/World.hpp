#pragma once
// The world every part of the game agrees on: a square of ground centred on
// the origin, its height range, how the 16-bit heightmap and the prop map lay
// their pixels over it, and where the car starts. The terrain renderer, the
// physics heightfield, the ground-height sampler, the terrain shaders (through
// kWorldShaderConstants) and the asset generator all read it from here.
//
// Both maps share one grid whatever their size: pixel (column, row) of a map
// of width x height pixels stands at
//   x = -kWorldHalfExtent + kWorldExtent * column / (width - 1),
//   z = -kWorldHalfExtent + kWorldExtent * row / (height - 1),
// so the outermost pixels lie on the edges of the world. A heightmap pixel p
// stands for the height p / kHeightScale * kWorldMaxHeight.
//
// Header-only: the asset generator uses it without linking the game.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/vec3.hpp>

namespace ovra {

/// Side of the square world, metres.
inline constexpr float kWorldExtent = 310.0f;
/// The world spans -kWorldHalfExtent to kWorldHalfExtent in x and z.
inline constexpr float kWorldHalfExtent = kWorldExtent / 2.0f;
/// Height of the brightest heightmap pixel; the darkest lies on y = 0.
inline constexpr float kWorldMaxHeight = 60.0f;
/// The brightest value of a 16-bit heightmap pixel.
inline constexpr float kHeightScale = 65535.0f;

/// Chassis centre at the start; the car falls from here onto the ground.
inline constexpr glm::vec3 kSpawnPoint{-7.5f, 12.5f, -70.0f};

/// A constant the shaders see as a preprocessor macro of the same value.
struct WorldShaderConstant {
  const char* name;
  float value;
};
inline constexpr WorldShaderConstant kWorldShaderConstants[] = {
    {"WORLD_EXTENT", kWorldExtent},
    {"WORLD_HALF_EXTENT", kWorldHalfExtent},
    {"WORLD_MAX_HEIGHT", kWorldMaxHeight},
};

/// World coordinate of a possibly fractional pixel index along an axis of
/// `size` pixels. A map one pixel across has nothing to spread over the axis:
/// its pixel stands in the middle (dividing by size - 1 would make it NaN).
inline float mapPixelToWorld(float index, int size) {
  return size > 1 ? -kWorldHalfExtent + kWorldExtent * index / float(size - 1) : 0.0f;
}

/// World position (y = 0) of a possibly fractional map pixel (column, row) on
/// a map of width x height pixels.
inline glm::vec3 mapPixelToWorld(float column, float row, int width, int height) {
  return {mapPixelToWorld(column, width), 0.0f, mapPixelToWorld(row, height)};
}

/// Fractional pixel index of a world coordinate along an axis of `size`
/// pixels; not clamped to the map.
inline float worldToMapPixel(float world, int size) {
  return (world + kWorldHalfExtent) / kWorldExtent * float(size - 1);
}

/// The nearest pixel index (halves away from zero) of a world coordinate on an
/// axis of `size` pixels, clamped into the map; 0 for a NaN.
inline int nearestMapPixel(float world, int size) {
  const float index = std::round(worldToMapPixel(world, size));
  // Clamp as a float first: a point far off the map must not overflow the int,
  // and a NaN, which no comparison clamps, must not reach the conversion.
  if (std::isnan(index)) {
    return 0;
  }
  return static_cast<int>(std::clamp(index, 0.0f, float(size - 1)));
}

/// Metres above y = 0 of one 16-bit heightmap pixel.
inline float heightFromPixel(std::uint16_t pixel) { return float(pixel) / kHeightScale * kWorldMaxHeight; }

} // namespace ovra
