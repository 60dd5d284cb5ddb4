#pragma once
// GroundHeights answers the ground height under a world point from the 16-bit
// heightmap by its nearest pixel, whatever size that map has; the map lies
// over the world as base/World.hpp describes.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "base/World.hpp"

namespace ovra {
struct TextureFile;
}

namespace tarvik {

class GroundHeights {
public:
  /// Row-major 16-bit samples of a width x height map; both sides at least 1.
  GroundHeights(std::vector<uint16_t> pixels, int width, int height);

  /// The samples of a heightmap read with one 16-bit channel.
  static GroundHeights fromFile(const ovra::TextureFile& file);
  /// Reads a 16-bit greyscale PNG; the error is the path when it cannot be read.
  static std::expected<GroundHeights, std::string> load(const std::filesystem::path& path);

  /// Metres (0 to kWorldMaxHeight) of the pixel nearest to (x, z); points
  /// outside the map take the height of its edge.
  float heightAt(float x, float z) const;

  /// The map's samples, row by row, and its size: what the physical ground
  /// is built from.
  const std::vector<uint16_t>& pixels() const { return mPixels; }
  int width() const { return mWidth; }
  int height() const { return mHeight; }

private:
  std::vector<uint16_t> mPixels;
  int mWidth;
  int mHeight;
};

} // namespace tarvik
