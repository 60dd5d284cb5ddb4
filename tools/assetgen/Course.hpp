#pragma once
// The race course: a closed loop through the valleys of the map, starting and
// ending at the spawn point, with the checkpoints spread evenly along it.

#include <glm/vec2.hpp>

#include <vector>

namespace assetgen {

inline constexpr int kCheckpointCount = 12;

struct Course {
  /// Densely sampled centre line in the XZ plane (x, z), starting at the
  /// spawn point; closed: the last point connects back to the first.
  std::vector<glm::vec2> centreline;
  /// Distance along the loop at each centre-line point.
  std::vector<float> arcLength;
  float length = 0.0f;
  /// Checkpoints in driving order; the last one is the finish at the spawn.
  std::vector<glm::vec2> checkpoints;

  /// Point on the loop at a distance along it (wraps around).
  glm::vec2 pointAt(float s) const;
  /// Unit driving direction at a distance along the loop.
  glm::vec2 directionAt(float s) const;
};

Course buildCourse();

/// Distance from a point to the course's centre line, answered from a grid of
/// nearby segments: exact up to `maxDistance`, which it returns beyond that.
class RouteDistance {
public:
  RouteDistance(const Course& course, float maxDistance);

  float operator()(glm::vec2 p) const;
  float maxDistance() const { return mMaxDistance; }

private:
  int cellIndex(int cx, int cz) const { return cz * mCells + cx; }

  struct Segment {
    glm::vec2 a;
    glm::vec2 b;
  };
  std::vector<Segment> mSegments;
  std::vector<std::vector<int>> mGrid;
  float mMaxDistance;
  int mCells;
  float mCellSize;
};

} // namespace assetgen
