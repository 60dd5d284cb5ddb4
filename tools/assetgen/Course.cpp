#include "Course.hpp"

#include "base/World.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace assetgen {

using ovra::kSpawnPoint;
using ovra::kWorldExtent;
using ovra::kWorldHalfExtent;

namespace {

// Control points of the loop in the XZ plane, in driving order. The first is
// the spawn point; the loop leaves it towards +Z (the way the car faces at
// the start), bends round through the -X half of the map, crosses to the +X
// side, runs back along it and returns to the spawn point from behind.
constexpr std::array<glm::vec2, 16> kWaypoints{{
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
}};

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

Course buildCourse() {
  Course course;
  const std::size_t n = kWaypoints.size();
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec2 p0 = kWaypoints[(i + n - 1) % n];
    const glm::vec2 p1 = kWaypoints[i];
    const glm::vec2 p2 = kWaypoints[(i + 1) % n];
    const glm::vec2 p3 = kWaypoints[(i + 2) % n];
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
  for (int k = 1; k <= kCheckpointCount; ++k) {
    course.checkpoints.push_back(course.pointAt(course.length * static_cast<float>(k) / kCheckpointCount));
  }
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
