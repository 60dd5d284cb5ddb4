#pragma once
// The prop map: an RGB picture on the world grid where the game finds its
// checkpoints (R = 255, G = 0, B = place in the course, a small blob each) and
// its trees (exactly R = 0, G = 255, B = 0, one tree per pixel). All other
// pixels are black.

#include "Course.hpp"
#include "Heightmap.hpp"
#include "Image.hpp"

#include <glm/vec2.hpp>

#include <vector>

namespace assetgen {

inline constexpr int kPropMapSize = 512;
/// No tree stands closer than this to the course centre line, which keeps
/// the valley floor (and the widest trunk) clear.
inline constexpr float kTreeRouteClearance = 10.5f;
/// No tree stands closer than this to a checkpoint.
inline constexpr float kTreeCheckpointClearance = 14.0f;
/// The camera starts 15 m from the car, beside it: no tree stands there.
inline constexpr float kTreeSpawnClearance = 22.0f;

struct PropLayout {
  std::vector<glm::vec2> checkpoints;
  std::vector<glm::vec2> trees;
};

/// Chooses the tree positions, already snapped to prop-map pixels.
PropLayout layoutProps(const Course& course, const Landscape& landscape, int size);

Image8 paintPropMap(const PropLayout& layout, int size);

} // namespace assetgen
