#include "Course.hpp"

#include "base/World.hpp"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace assetgen {

using ovra::kSpawnPoint;
using ovra::kWorldExtent;
using ovra::kWorldHalfExtent;

namespace {

// Control points of the valley loop in the XZ plane, in driving order. The
// first is the spawn point; the loop leaves it towards +Z (the way the car
// faces at the start), bends round through the -X half of the map, crosses to
// the +X side, runs back along it and returns to the spawn point from behind.
const std::vector<glm::vec2> kValleyWaypoints{
    {kSpawnPoint.x, kSpawnPoint.z},
    {-14.0f, -28.0f},
    {-42.0f, 2.0f},
    {-84.0f, 14.0f},
    {-108.0f, 50.0f},
    {-88.0f, 92.0f},
    {-42.0f, 108.0f},
    {4.0f, 90.0f},
    {30.0f, 52.0f},
    {62.0f, 28.0f},
    {100.0f, 14.0f},
    {112.0f, -30.0f},
    {92.0f, -72.0f},
    {52.0f, -98.0f},
    {14.0f, -112.0f},
    {kSpawnPoint.x, -105.0f},
};

// A short loop round the middle of the map, with a dip in its north side.
const std::vector<glm::vec2> kMeadowWaypoints{
    {40, -70}, {72, -40}, {85, 5},   {70, 45},   {30, 55},   {0, 30},
    {-30, 55}, {-70, 45}, {-85, 5}, {-65, -40}, {-25, -50}, {5, -80},
};

// A long, narrow loop lying diagonally across the map, both sides winding.
const std::vector<glm::vec2> kCanyonWaypoints{
    {-73.8f, -32.3f}, {-86.1f, -55.4f}, {-105.0f, -71.8f}, {-122.0f, -94.0f}, {-113.8f, -113.8f},
    {-94.0f, -122.0f}, {-65.8f, -111.0f}, {-46.0f, -95.4f}, {-31.9f, -74.1f}, {-19.3f, -51.4f},
    {-2.4f, -33.0f},   {19.8f, -19.8f},   {42.0f, -6.6f},    {58.9f, 11.8f},    {71.5f, 34.5f},
    {85.6f, 55.8f},    {105.4f, 71.4f},   {122.0f, 94.0f},   {113.8f, 113.8f},  {94.0f, 122.0f},
    {73.4f, 103.4f},   {50.8f, 90.6f},    {28.4f, 77.6f},    {13.2f, 57.5f},    {1.5f, 33.8f},
    {-15.6f, 15.6f},   {-39.0f, 3.7f},    {-60.1f, -10.6f},
};

// A wide loop near the foot of the mountains, bays cut into it on three sides.
const std::vector<glm::vec2> kRidgeWaypoints{
    {112, -30}, {118, 30},   {95, 85},    {50, 105},   {15, 80},   {-15, 115},
    {-60, 118}, {-100, 100}, {-118, 50},  {-94, 10},   {-118, -30}, {-115, -90},
    {-75, -118}, {-30, -105}, {0, -70},   {35, -110},  {80, -118}, {112, -85},
};

// Up and down four valleys side by side, round a fifth, and back along the
// northern edge: the longest course.
const std::vector<glm::vec2> kSwitchbackWaypoints{
    {-118, -70},  {-118, -20},     {-118, 30},     {-118, 78},    {-111.3f, 94.3f}, {-95, 101},
    {-78.7f, 94.3f}, {-72, 78},    {-72, 16.5f},   {-72, -45},    {-65.3f, -61.3f}, {-49, -68},
    {-32.7f, -61.3f}, {-26, -45},  {-26, 16.5f},   {-26, 78},     {-19.3f, 94.3f},  {-3, 101},
    {13.3f, 94.3f},  {20, 78},     {20, 16.5f},    {20, -45},     {26.7f, -61.3f},  {43, -68},
    {59.3f, -61.3f}, {66, -45},    {66, 16.5f},    {66, 78},      {73.6f, 96.4f},   {92, 104},
    {110.4f, 96.4f}, {118, 78},    {118, 20},      {118, -50},    {110, -105},      {80, -126},
    {20, -128},      {-40, -128},  {-95, -124},    {-116, -100},
};

constexpr int kSamplesPerSpan = 64;
constexpr float kGridCellSize = 10.0f;

// Centripetal Catmull-Rom between p1 and p2 (Barry and Goldman's pyramidal
// form). The centripetal knot spacing never overshoots into loops or cusps,
// even where neighbouring control points are spaced unevenly.
glm::vec2 catmullRom(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, glm::vec2 p3, float u) {
  const float t0 = 0.0f;
  const float t1 = t0 + std::sqrt(glm::distance(p0, p1));
  const float t2 = t1 + std::sqrt(glm::distance(p1, p2));
  const float t3 = t2 + std::sqrt(glm::distance(p2, p3));
  const float t = t1 + u * (t2 - t1);
  const glm::vec2 a1 = (t1 - t) / (t1 - t0) * p0 + (t - t0) / (t1 - t0) * p1;
  const glm::vec2 a2 = (t2 - t) / (t2 - t1) * p1 + (t - t1) / (t2 - t1) * p2;
  const glm::vec2 a3 = (t3 - t) / (t3 - t2) * p2 + (t - t2) / (t3 - t2) * p3;
  const glm::vec2 b1 = (t2 - t) / (t2 - t0) * a1 + (t - t0) / (t2 - t0) * a2;
  const glm::vec2 b2 = (t3 - t) / (t3 - t1) * a2 + (t - t1) / (t3 - t1) * a3;
  return (t2 - t) / (t2 - t1) * b1 + (t - t1) / (t2 - t1) * b2;
}

float segmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  const float lengthSquared = glm::dot(ab, ab);
  const float t = lengthSquared > 0.0f ? std::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f) : 0.0f;
  return glm::distance(p, a + t * ab);
}

} // namespace

glm::vec2 Course::pointAt(float s) const {
  s = std::fmod(s, length);
  if (s < 0.0f) {
    s += length;
  }
  const auto it = std::upper_bound(arcLength.begin(), arcLength.end(), s);
  const std::size_t i = static_cast<std::size_t>(it - arcLength.begin()) - 1;
  const std::size_t j = (i + 1) % centreline.size();
  const float end = j == 0 ? length : arcLength[j];
  const float t = (s - arcLength[i]) / (end - arcLength[i]);
  return centreline[i] + t * (centreline[j] - centreline[i]);
}

glm::vec2 Course::directionAt(float s) const {
  constexpr float kStep = 0.5f;
  return glm::normalize(pointAt(s + kStep) - pointAt(s - kStep));
}

const std::vector<CourseSpec>& courseSpecs() {
  static const std::vector<CourseSpec> specs{
      {"valley", "Valley Loop", 0x51A7u, kValleyWaypoints, kCheckpointCount, 0.0f, "textures/heightmap.png",
       "textures/props.png"},
      {"meadow", "Meadow Ring", 0x3EAD0u, kMeadowWaypoints, 11, std::nullopt, "courses/meadow/heightmap.png",
       "courses/meadow/props.png"},
      {"canyon", "Canyon Run", 0xCA1Du, kCanyonWaypoints, 16, std::nullopt, "courses/canyon/heightmap.png",
       "courses/canyon/props.png"},
      {"ridge", "Ridge Circuit", 0x21D6Eu, kRidgeWaypoints, 24, std::nullopt, "courses/ridge/heightmap.png",
       "courses/ridge/props.png"},
      {"switchback", "Switchbacks", 0x5B1Cu, kSwitchbackWaypoints, 36, std::nullopt,
       "courses/switchback/heightmap.png", "courses/switchback/props.png"},
  };
  return specs;
}

CourseSeeds courseSeeds(const CourseSpec& spec) {
  // The valley keeps the seeds it was first made with; every other course
  // draws its own from its seed.
  if (spec.seed == courseSpecs().front().seed) {
    return {.floor = 0x51A7u, .hill = 0x4111u, .rim = 0x3173u, .tree = 0x7EE5u, .forest = 0xF0Eu};
  }
  const auto mix = [&](std::uint32_t salt) {
    std::uint32_t x = spec.seed * 0x9E3779B1u ^ salt;
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    return x;
  };
  return {.floor = mix(1), .hill = mix(2), .rim = mix(3), .tree = mix(4), .forest = mix(5)};
}

Course buildCourse() { return buildCourse(courseSpecs().front()); }

Course buildCourse(const CourseSpec& spec) {
  Course course;
  const std::vector<glm::vec2>& waypoints = spec.waypoints;
  const std::size_t n = waypoints.size();
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec2 p0 = waypoints[(i + n - 1) % n];
    const glm::vec2 p1 = waypoints[i];
    const glm::vec2 p2 = waypoints[(i + 1) % n];
    const glm::vec2 p3 = waypoints[(i + 2) % n];
    for (int k = 0; k < kSamplesPerSpan; ++k) {
      course.centreline.push_back(catmullRom(p0, p1, p2, p3, static_cast<float>(k) / kSamplesPerSpan));
    }
  }
  float s = 0.0f;
  for (std::size_t i = 0; i < course.centreline.size(); ++i) {
    course.arcLength.push_back(s);
    s += glm::distance(course.centreline[i], course.centreline[(i + 1) % course.centreline.size()]);
  }
  course.length = s;

  // The lap starts at the spawn point (arc length 0) and the last checkpoint
  // is the finish line back at it.
  for (int k = 1; k <= spec.checkpoints; ++k) {
    course.checkpoints.push_back(course.pointAt(course.length * static_cast<float>(k) / spec.checkpoints));
  }
  course.start = waypoints.front();
  if (spec.heading) {
    course.heading = *spec.heading;
  } else {
    const glm::vec2 direction = course.directionAt(0.0f);
    course.heading = std::round(glm::degrees(std::atan2(direction.x, direction.y)) * 10.0f) / 10.0f;
  }
  course.seeds = courseSeeds(spec);
  return course;
}

RouteDistance::RouteDistance(const Course& course, float maxDistance)
    : mMaxDistance(maxDistance), mCells(static_cast<int>(std::ceil(kWorldExtent / kGridCellSize))),
      mCellSize(kGridCellSize) {
  mGrid.resize(static_cast<std::size_t>(mCells) * mCells);
  const std::size_t n = course.centreline.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Segment segment{course.centreline[i], course.centreline[(i + 1) % n]};
    const int index = static_cast<int>(mSegments.size());
    mSegments.push_back(segment);
    const glm::vec2 low = glm::min(segment.a, segment.b) - glm::vec2(maxDistance);
    const glm::vec2 high = glm::max(segment.a, segment.b) + glm::vec2(maxDistance);
    const auto toCell = [&](float w) {
      return std::clamp(static_cast<int>(std::floor((w + kWorldHalfExtent) / mCellSize)), 0, mCells - 1);
    };
    for (int cz = toCell(low.y); cz <= toCell(high.y); ++cz) {
      for (int cx = toCell(low.x); cx <= toCell(high.x); ++cx) {
        mGrid[cellIndex(cx, cz)].push_back(index);
      }
    }
  }
}

float RouteDistance::operator()(glm::vec2 p) const {
  const auto toCell = [&](float w) {
    return std::clamp(static_cast<int>(std::floor((w + kWorldHalfExtent) / mCellSize)), 0, mCells - 1);
  };
  float best = mMaxDistance;
  for (const int index : mGrid[cellIndex(toCell(p.x), toCell(p.y))]) {
    best = std::min(best, segmentDistance(p, mSegments[index].a, mSegments[index].b));
  }
  return best;
}

} // namespace assetgen
