#pragma once
// An 8-bit image in memory, row-major with interleaved channels, row 0 on top
// (the order PNG files and the texture loader use).

#include <cstdint>
#include <vector>

namespace assetgen {

struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
};

struct Image8 {
  int width = 0;
  int height = 0;
  int channels = 4;
  std::vector<std::uint8_t> pixels;

  Image8() = default;
  Image8(int w, int h, int c) : width(w), height(h), channels(c), pixels(static_cast<std::size_t>(w) * h * c, 0) {}

  std::uint8_t* at(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * channels; }
  const std::uint8_t* at(int x, int y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * channels;
  }

  /// Writes the first `channels` components of the colour.
  void set(int x, int y, Rgba c) {
    std::uint8_t* p = at(x, y);
    const std::uint8_t v[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < channels; ++i) {
      p[i] = v[i];
    }
  }
};

/// A 16-bit single-channel image (the heightmap).
struct Image16 {
  int width = 0;
  int height = 0;
  std::vector<std::uint16_t> pixels;
};

} // namespace assetgen
