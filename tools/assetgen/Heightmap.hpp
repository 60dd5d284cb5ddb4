#pragma once
// The landscape: rolling hills that rise to mountains at the map's rim, with
// a flat-bottomed valley carved along the course so that the car can drive
// it. The continuous height function is sampled into the 16-bit heightmap.

#include "Course.hpp"
#include "Image.hpp"

#include <glm/vec2.hpp>

namespace assetgen {

inline constexpr int kHeightmapSize = 512;
/// Half width of the flat valley floor around the course centre line.
inline constexpr float kValleyFloorHalfWidth = 8.0f;
/// Width of the valley sides, from the floor's edge up to the open hills.
inline constexpr float kValleyBankWidth = 40.0f;

class Landscape {
public:
  explicit Landscape(const Course& course);

  /// Height in metres at a world position (x, z).
  float height(glm::vec2 p) const;
  /// Height of the valley floor at a world position: low, gently rolling.
  float floorHeight(glm::vec2 p) const;
  float routeDistance(glm::vec2 p) const { return mRouteDistance(p); }

private:
  RouteDistance mRouteDistance;
  CourseSeeds mSeeds;
};

/// Samples the landscape on the world grid, heights stored as ovra::heightFromPixel reads them.
Image16 generateHeightmap(const Landscape& landscape, int size);

/// Ground height the way the game places props: nearest pixel, clamped.
float sampleNearest(const Image16& heightmap, glm::vec2 p);
/// Ground height between samples, interpolated like the drawn and physical
/// terrain surfaces.
float sampleBilinear(const Image16& heightmap, glm::vec2 p);

} // namespace assetgen
