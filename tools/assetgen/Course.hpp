#pragma once
// The race courses: each a closed loop through valleys carved into its own
// map, starting and ending at its start point, with the checkpoints spread
// evenly along it.

#include <glm/vec2.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace assetgen {

/// The valley loop's checkpoints.
inline constexpr int kCheckpointCount = 12;

/// The seeds of one course's landscape and trees.
struct CourseSeeds {
  std::uint32_t floor;
  std::uint32_t hill;
  std::uint32_t rim;
  std::uint64_t tree;
  std::uint32_t forest;
};

/// What the generator makes a course from.
struct CourseSpec {
  std::string name;  ///< short, for the command line and the file names
  std::string title;
  std::uint32_t seed;
  /// Control points of the loop in driving order, the first at the start.
  std::vector<glm::vec2> waypoints;
  int checkpoints;
  /// Degrees from +Z towards +X the car faces at the start; by default the
  /// loop's own direction there, to a tenth of a degree.
  std::optional<float> heading;
  /// Where its maps go, relative to the assets folder.
  std::string heightmapPath;
  std::string propMapPath;
};

/// Every generated course, the valley loop first.
const std::vector<CourseSpec>& courseSpecs();
/// The landscape's and the trees' seeds of a course.
CourseSeeds courseSeeds(const CourseSpec& spec);

struct Course {
  /// Densely sampled centre line in the XZ plane (x, z), starting at the
  /// spawn point; closed: the last point connects back to the first.
  std::vector<glm::vec2> centreline;
  /// Distance along the loop at each centre-line point.
  std::vector<float> arcLength;
  float length = 0.0f;
  /// Checkpoints in driving order; the last one is the finish at the spawn.
  std::vector<glm::vec2> checkpoints;
  /// Where the car starts (the centre line's first point) and its heading in
  /// degrees (0 faces +Z, 90 faces +X).
  glm::vec2 start{0.0f};
  float heading = 0.0f;
  CourseSeeds seeds{};

  /// Point on the loop at a distance along it (wraps around).
  glm::vec2 pointAt(float s) const;
  /// Unit driving direction at a distance along the loop.
  glm::vec2 directionAt(float s) const;
};

Course buildCourse(const CourseSpec& spec);
/// The valley loop, the first course.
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
