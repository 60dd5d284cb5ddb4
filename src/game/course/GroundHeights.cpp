/*
 * Keeps a copy of the heightmap's samples and looks up the nearest one for a world point. Files
 * come in through load or fromFile, and both end in the same row-by-row buffer.
 */
#include "game/course/GroundHeights.hpp"

#include <cstring>

#include "image/TextureFile.hpp"

namespace tarvik {

GroundHeights::GroundHeights(std::vector<uint16_t> pixels, int width, int height)
    : mPixels(std::move(pixels)), mWidth(width), mHeight(height) {}

GroundHeights GroundHeights::fromFile(const ovra::TextureFile& file) {
  std::vector<uint16_t> pixels(static_cast<size_t>(file.width) * static_cast<size_t>(file.height));
  // Copies raw bytes, so the file must hold one 16-bit channel per pixel, as load requests.
  std::memcpy(pixels.data(), file.pixels.get(), pixels.size() * sizeof(uint16_t));
  return GroundHeights(std::move(pixels), file.width, file.height);
}

std::expected<GroundHeights, std::string> GroundHeights::load(const std::filesystem::path& path) {
  auto file = ovra::TextureFile::read(path, 1, 16);
  if (!file) {
    return std::unexpected(path.string());
  }
  return fromFile(*file);
}

float GroundHeights::heightAt(float x, float z) const {
  // x picks the column and z the row: column 5 of row 2 in a map 512 wide is sample 2 * 512 + 5 =
  // 1029.
  const int column = ovra::nearestMapPixel(x, mWidth);
  const int row = ovra::nearestMapPixel(z, mHeight);
  return ovra::heightFromPixel(
      mPixels[static_cast<size_t>(row) * static_cast<size_t>(mWidth) + static_cast<size_t>(column)]);
}

} // namespace tarvik
