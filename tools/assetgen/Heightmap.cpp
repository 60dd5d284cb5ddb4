#include "Heightmap.hpp"

#include "Noise.hpp"
#include "base/World.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace assetgen {

using ovra::heightFromPixel;
using ovra::kHeightScale;
using ovra::kWorldMaxHeight;
using ovra::mapPixelToWorld;
using ovra::nearestMapPixel;
using ovra::worldToMapPixel;

namespace {

// Valley floor: 1.5 to 6.5 m, changing over ~180 m so that the course never
// climbs more than a few percent.
constexpr float kFloorBase = 4.0f;
constexpr float kFloorAmplitude = 2.5f;
constexpr float kFloorWavelength = 180.0f;

// Open hills: several octaves over an 85 m base wavelength.
constexpr float kHillBase = 9.0f;
constexpr float kHillAmplitude = 44.0f;
constexpr float kHillWavelength = 85.0f;
constexpr int kHillOctaves = 5;

// Mountains along the rim of the map, measured with a rounded-square norm so
// that the corners are not higher than the sides.
constexpr float kRimStart = 100.0f;
constexpr float kRimEnd = 152.0f;
constexpr float kRimHeight = 36.0f;
constexpr float kRimWobble = 14.0f;
constexpr float kRimWobbleWavelength = 40.0f;

// The hills stay at least this far above the valley floor.
constexpr float kMinHillAboveFloor = 3.0f;
constexpr float kTopMargin = 0.5f;

} // namespace

Landscape::Landscape(const Course& course)
    : mRouteDistance(course, kValleyFloorHalfWidth + kValleyBankWidth + 1.0f), mSeeds(course.seeds) {}

float Landscape::floorHeight(glm::vec2 p) const {
  const float n = fbm(p.x / kFloorWavelength, p.y / kFloorWavelength, mSeeds.floor, 2);
  return kFloorBase + kFloorAmplitude * (2.0f * n - 1.0f);
}

// The open land (hills plus rim mountains) is blended down to the valley
// floor by the distance to the course centre line: flat within the floor's
// half width, rising along a smoothstep across the banks. Both the floor
// height and the distance vary continuously, so the valley has no steps even
// where two stretches of the course run close to each other.
float Landscape::height(glm::vec2 p) const {
  const float floor = floorHeight(p);
  const float hills =
      kHillBase + kHillAmplitude * std::max(0.0f, fbm(p.x / kHillWavelength, p.y / kHillWavelength, mSeeds.hill,
                                                      kHillOctaves) - 0.25f);
  const float rimNorm = std::pow(std::pow(std::abs(p.x), 4.0f) + std::pow(std::abs(p.y), 4.0f), 0.25f);
  const float wobble =
      kRimWobble * (valueNoise(p.x / kRimWobbleWavelength, p.y / kRimWobbleWavelength, mSeeds.rim) - 0.5f);
  const float rim = kRimHeight * smoothstep(kRimStart, kRimEnd, rimNorm + wobble);
  const float open = std::max(hills + rim, floor + kMinHillAboveFloor);
  const float t = smoothstep(kValleyFloorHalfWidth, kValleyFloorHalfWidth + kValleyBankWidth, routeDistance(p));
  const float h = floor + t * (open - floor);
  return std::clamp(h, 0.0f, kWorldMaxHeight - kTopMargin);
}

Image16 generateHeightmap(const Landscape& landscape, int size) {
  Image16 image{size, size, std::vector<std::uint16_t>(static_cast<std::size_t>(size) * size)};
  for (int row = 0; row < size; ++row) {
    const float z = mapPixelToWorld(static_cast<float>(row), size);
    for (int column = 0; column < size; ++column) {
      const float x = mapPixelToWorld(static_cast<float>(column), size);
      const float h = landscape.height({x, z});
      const long value = std::lround(h / kWorldMaxHeight * kHeightScale);
      image.pixels[static_cast<std::size_t>(row) * size + column] =
          static_cast<std::uint16_t>(std::clamp(value, 0L, long{std::numeric_limits<std::uint16_t>::max()}));
    }
  }
  return image;
}

float sampleNearest(const Image16& heightmap, glm::vec2 p) {
  const int column = nearestMapPixel(p.x, heightmap.width);
  const int row = nearestMapPixel(p.y, heightmap.height);
  return heightFromPixel(heightmap.pixels[static_cast<std::size_t>(row) * heightmap.width + column]);
}

float sampleBilinear(const Image16& heightmap, glm::vec2 p) {
  const float fx = std::clamp(worldToMapPixel(p.x, heightmap.width), 0.0f, heightmap.width - 1.0f);
  const float fz = std::clamp(worldToMapPixel(p.y, heightmap.height), 0.0f, heightmap.height - 1.0f);
  const int x0 = std::min(static_cast<int>(fx), heightmap.width - 2);
  const int z0 = std::min(static_cast<int>(fz), heightmap.height - 2);
  const float tx = fx - x0;
  const float tz = fz - z0;
  const auto at = [&](int x, int z) {
    return heightFromPixel(heightmap.pixels[static_cast<std::size_t>(z) * heightmap.width + x]);
  };
  const float top = at(x0, z0) + (at(x0 + 1, z0) - at(x0, z0)) * tx;
  const float bottom = at(x0, z0 + 1) + (at(x0 + 1, z0 + 1) - at(x0, z0 + 1)) * tx;
  return top + (bottom - top) * tz;
}

} // namespace assetgen
