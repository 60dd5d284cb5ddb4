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

struct WorldMaps;

struct CourseLayout {
  GroundHeights ground;
  std::vector<Checkpoint> checkpoints;
  std::vector<TreeInstance> trees;
  glm::vec3 spawn{0.0f}; ///< the chassis centre at the start, above the ground
};

/// The checkpoints and trees of the prop map, on the ground of the heightmap.
CourseLayout layoutCourse(const WorldMaps& maps);

} // namespace tarvik
