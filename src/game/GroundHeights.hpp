#pragma once
// The prop map and the heightmap share one world grid: pixel (column, row) of
// a map stands at X = -155 + 310 * column / (width - 1), Z likewise with the
// row. GroundHeights answers the ground height under a world point from the
// 16-bit heightmap by its nearest pixel, whatever size that map has.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

inline constexpr float kWorldHalfExtent = 155.0f;
inline constexpr float kWorldExtent = 2.0f * kWorldHalfExtent;
inline constexpr float kGroundMaxHeight = 60.0f;
inline constexpr const char* kPropMapPath = "assets/textures/props.png";
inline constexpr const char* kHeightmapPath = "assets/textures/heightmap.png";

namespace ovra::rhi {
struct TextureFile;
}

/// The prop map as 8-bit RGB pixels; a file that cannot be read is fatal.
ovra::rhi::TextureFile loadPropMap();

/// World position (y = 0) of a possibly fractional map pixel (column, row) on
/// a map of width x height pixels; on a side of one pixel it is the middle.
glm::vec3 mapPixelToWorld(float column, float row, int width, int height);

/// The nearest pixel index (halves away from zero) of a world coordinate on an
/// axis of `size` pixels, clamped into the map; 0 for a NaN.
int nearestMapPixel(float world, int size);

class GroundHeights {
public:
  /// Row-major 16-bit samples of a width x height map; both sides at least 1.
  GroundHeights(std::vector<uint16_t> pixels, int width, int height);

  /// Reads a 16-bit greyscale PNG; the error is the path when it cannot be read.
  static std::expected<GroundHeights, std::string> load(const std::filesystem::path& path);

  /// Metres (0 to 60) of the pixel nearest to (x, z); points outside the map
  /// take the height of its edge.
  float heightAt(float x, float z) const;

private:
  std::vector<uint16_t> mPixels;
  int mWidth;
  int mHeight;
};
