#include "game/GroundHeights.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Log.hpp"
#include "rhi/TextureFile.hpp"

namespace {
constexpr float kPixelMax = 65535.0f;
}

namespace {
/// World coordinate of a possibly fractional pixel index on an axis of `size`
/// pixels. A map one pixel across has nothing to spread over the axis: its
/// pixel stands in the middle (dividing by size - 1 would make it NaN).
float axisToWorld(float index, int size) {
  return size > 1 ? -kWorldHalfExtent + kWorldExtent * index / float(size - 1) : 0.0f;
}
} // namespace

glm::vec3 mapPixelToWorld(float column, float row, int width, int height) {
  return {axisToWorld(column, width), 0.0f, axisToWorld(row, height)};
}

int nearestMapPixel(float world, int size) {
  const float index = std::round((world + kWorldHalfExtent) / kWorldExtent * float(size - 1));
  // Clamp as a float first: a point far off the map must not overflow the int,
  // and a NaN, which no comparison clamps, must not reach the conversion.
  if (std::isnan(index)) {
    return 0;
  }
  return static_cast<int>(std::clamp(index, 0.0f, float(size - 1)));
}

ovra::rhi::TextureFile loadPropMap() {
  auto file = ovra::rhi::TextureFile::read(kPropMapPath, 3, 8);
  if (!file) {
    ovra::fatal("Failed to load props texture: {}", ovra::errorText(kPropMapPath));
  }
  return std::move(*file);
}

GroundHeights::GroundHeights(std::vector<uint16_t> pixels, int width, int height)
    : mPixels(std::move(pixels)), mWidth(width), mHeight(height) {}

std::expected<GroundHeights, std::string> GroundHeights::load(const std::filesystem::path& path) {
  auto file = ovra::rhi::TextureFile::read(path, 1, 16);
  if (!file) {
    return std::unexpected(path.string());
  }
  std::vector<uint16_t> pixels(static_cast<size_t>(file->width) * static_cast<size_t>(file->height));
  std::memcpy(pixels.data(), file->pixels.get(), pixels.size() * sizeof(uint16_t));
  return GroundHeights(std::move(pixels), file->width, file->height);
}

float GroundHeights::heightAt(float x, float z) const {
  const int column = nearestMapPixel(x, mWidth);
  const int row = nearestMapPixel(z, mHeight);
  return float(mPixels[static_cast<size_t>(row) * static_cast<size_t>(mWidth) + static_cast<size_t>(column)]) /
         kPixelMax * kGroundMaxHeight;
}
