/*
 * Fills pixel rectangles by asking a callback for each colour, row by row from the top. fillRect
 * is the same loop with a constant colour.
 */
#include "Painter.hpp"

#include <glm/common.hpp>

#include <cmath>

namespace assetgen {

Rgba rgb(glm::vec3 c) {
  // Clamping comes first because narrowing an out-of-range value to 8 bits would wrap, turning 256
  // into 0.
  const glm::vec3 v = glm::clamp(c, 0.0f, 255.0f);
  return {static_cast<std::uint8_t>(std::lround(v.r)), static_cast<std::uint8_t>(std::lround(v.g)),
          static_cast<std::uint8_t>(std::lround(v.b)), 255};
}

void paintRect(Image8& image, int x0, int y0, int x1, int y1,
               const std::function<Rgba(int x, int y, float u, float v)>& shade) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // The half offset samples pixel centres: a width of 4 gives 0.125, 0.375, 0.625 and 0.875.
      const float u = (static_cast<float>(x - x0) + 0.5f) / static_cast<float>(x1 - x0);
      const float v = (static_cast<float>(y - y0) + 0.5f) / static_cast<float>(y1 - y0);
      image.set(x, y, shade(x, y, u, v));
    }
  }
}

void fillRect(Image8& image, int x0, int y0, int x1, int y1, Rgba colour) {
  paintRect(image, x0, y0, x1, y1, [colour](int, int, float, float) { return colour; });
}

} // namespace assetgen
