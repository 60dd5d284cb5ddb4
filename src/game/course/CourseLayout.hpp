#pragma once
// One course as the race needs it, with nothing drawn: the ground's heights,
// the checkpoints in course order on the ground, the trees with their sizes,
// and where the car starts. Built from the course's two maps; the drawn world
// and the race simulation are both built from the same layout.

#include <vector>

#include <glm/vec3.hpp>

#include "game/course/Checkpoint.hpp"
#include "game/course/GroundHeights.hpp"
#include "game/course/TreeLayout.hpp"

namespace tarvik {

struct CourseStart;
struct WorldMaps;

/// The chassis starts at least this far above the ground under the start,
/// and never lower than ovra::kSpawnPoint: it falls onto its wheels.
inline constexpr float kSpawnDrop = 6.0f;

struct CourseLayout {
  GroundHeights ground;
  std::vector<Checkpoint> checkpoints;
  std::vector<TreeInstance> trees;
  glm::vec3 spawn{0.0f}; ///< the chassis centre at the start, above the ground
  float spawnHeading = 0.0f; ///< radians about +Y from +Z: the way the car faces at the start
};

/// The checkpoints and trees of the prop map, on the ground of the heightmap,
/// with the car at `start`.
CourseLayout layoutCourse(const WorldMaps& maps, const CourseStart& start);

} // namespace tarvik
