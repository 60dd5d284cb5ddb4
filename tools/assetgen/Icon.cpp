#include "Icon.hpp"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cmath>

namespace assetgen {

namespace {

// The picture in units of the tile's side, y downwards.
constexpr float kTileInset = 0.03f;
constexpr float kTileRadius = 0.18f;
constexpr float kHorizon = 0.70f;
constexpr glm::vec3 kSkyTop{0.26f, 0.55f, 0.86f};
constexpr glm::vec3 kSkyLow{0.70f, 0.86f, 0.96f};
constexpr glm::vec3 kGrass{0.30f, 0.60f, 0.23f};
constexpr glm::vec3 kRoad{0.36f, 0.36f, 0.38f};
constexpr glm::vec3 kBody{0.85f, 0.13f, 0.12f};
constexpr glm::vec3 kBodyShade{0.62f, 0.07f, 0.08f};
constexpr glm::vec3 kWindow{0.78f, 0.92f, 1.0f};
constexpr glm::vec3 kTyre{0.10f, 0.10f, 0.11f};
constexpr glm::vec3 kHub{0.78f, 0.78f, 0.80f};
constexpr glm::vec3 kPole{0.22f, 0.22f, 0.24f};
constexpr glm::vec3 kLamp{1.0f, 0.86f, 0.35f};

/// Signed distance to a rectangle with rounded corners (negative inside).
float roundedBox(glm::vec2 p, glm::vec2 min, glm::vec2 max, float radius) {
  const glm::vec2 centre = (min + max) * 0.5f;
  const glm::vec2 half = (max - min) * 0.5f - radius;
  const glm::vec2 q = glm::abs(p - centre) - half;
  return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

float circle(glm::vec2 p, glm::vec2 centre, float radius) { return glm::length(p - centre) - radius; }

/// How much of a pixel a shape covers: a one-pixel soft edge.
float cover(float distance, float pixel) { return glm::clamp(0.5f - distance / pixel, 0.0f, 1.0f); }

/// Paints `colour` over `under` where the shape is.
void layer(glm::vec3& under, float distance, float pixel, glm::vec3 colour) {
  under = glm::mix(under, colour, cover(distance, pixel));
}

glm::vec4 shade(glm::vec2 p, float pixel) {
  // The tile: sky over grass, a road across.
  const float tile = roundedBox(p, glm::vec2(kTileInset), glm::vec2(1.0f - kTileInset), kTileRadius);
  const float sky = glm::clamp((p.y - 0.1f) / (kHorizon - 0.1f), 0.0f, 1.0f);
  glm::vec3 ground = p.y < kHorizon ? glm::mix(kSkyTop, kSkyLow, sky) : kGrass;
  if (p.y > 0.74f && p.y < 0.86f) {
    ground = kRoad;
  }
  glm::vec3 c = ground;

  // The chequered flag on its pole, waving.
  layer(c, roundedBox(p, {0.735f, 0.10f}, {0.76f, 0.76f}, 0.01f), pixel, kPole);
  const float wave = 0.02f * std::sin((p.x - 0.76f) * 20.0f);
  const glm::vec2 f{p.x, p.y - wave};
  const float flag = roundedBox(f, {0.76f, 0.11f}, {0.95f, 0.33f}, 0.008f);
  const int column = static_cast<int>(std::floor((f.x - 0.76f) / 0.0475f));
  const int row = static_cast<int>(std::floor((f.y - 0.11f) / 0.055f));
  layer(c, flag, pixel, (column + row) % 2 == 0 ? glm::vec3(0.05f) : glm::vec3(0.97f));

  // The car, side on, heading left: body, cabin with its window, lamp, wheels.
  layer(c, roundedBox(p, {0.10f, 0.55f}, {0.70f, 0.72f}, 0.06f), pixel, kBody);
  layer(c, roundedBox(p, {0.10f, 0.655f}, {0.70f, 0.72f}, 0.05f), pixel, kBodyShade);
  layer(c, roundedBox(p, {0.24f, 0.40f}, {0.56f, 0.60f}, 0.07f), pixel, kBody);
  layer(c, roundedBox(p, {0.28f, 0.44f}, {0.52f, 0.55f}, 0.04f), pixel, kWindow);
  layer(c, roundedBox(p, {0.385f, 0.44f}, {0.405f, 0.55f}, 0.0f), pixel, kBody);
  layer(c, circle(p, {0.125f, 0.60f}, 0.022f), pixel, kLamp);
  for (const float x : {0.24f, 0.56f}) {
    layer(c, circle(p, {x, 0.73f}, 0.085f), pixel, kTyre);
    layer(c, circle(p, {x, 0.73f}, 0.035f), pixel, kHub);
  }
  // Nothing shows outside the tile.
  return {c, cover(tile, pixel)};
}

} // namespace

Image8 paintIcon(int size) {
  Image8 image(size, size, 4);
  const float pixel = 1.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const glm::vec4 c = shade({(x + 0.5f) * pixel, (y + 0.5f) * pixel}, pixel);
      const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(glm::clamp(v, 0.0f, 1.0f) * 255.0f)); };
      // Transparent pixels carry no colour, so a scaled icon gets no dark fringe.
      const float keep = c.a > 0.0f ? 1.0f : 0.0f;
      image.set(x, y, {byte(c.r * keep), byte(c.g * keep), byte(c.b * keep), byte(c.a)});
    }
  }
  return image;
}

} // namespace assetgen
