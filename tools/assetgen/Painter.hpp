#pragma once
// Per-pixel drawing helpers for the hand-made texture atlases.

#include "Image.hpp"

#include <glm/vec3.hpp>

#include <functional>

namespace assetgen {

/// Opaque colour from 0..255 components (rounded, clamped).
Rgba rgb(glm::vec3 c);

/// Calls `shade(x, y, u, v)` for every pixel of the rectangle [x0, x1) x
/// [y0, y1), with u and v the pixel centre's position in it from 0 to 1, and
/// stores the colour it returns.
void paintRect(Image8& image, int x0, int y0, int x1, int y1,
               const std::function<Rgba(int x, int y, float u, float v)>& shade);

void fillRect(Image8& image, int x0, int y0, int x1, int y1, Rgba colour);

} // namespace assetgen
