#pragma once
// The course's checkpoints as the race sees them: where they stand, read from
// the prop map, and when the car has reached the next one. No drawing here.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

namespace tarvik {

class GroundHeights;

/// How near (inclusive) the chassis centre must come to a checkpoint to
/// collect it, metres.
inline constexpr float kCheckpointReach = 8.0f;

struct Checkpoint {
  int32_t order = 0;     ///< the blue value that painted it; the course runs in ascending order
  glm::vec3 position{0}; ///< world metres, on the ground once heights are sampled
};
static_assert(sizeof(Checkpoint) == 16);

/// The checkpoints painted into an RGB prop map (R = 255, G = 0; B numbers
/// them): all pixels of one blue value, wherever they lie, form one checkpoint
/// at their centroid. Sorted by order, y = 0. `rgb` holds width x height
/// pixels of three bytes, row by row.
std::vector<Checkpoint> findCheckpoints(std::span<const uint8_t> rgb, int width, int height);

/// Puts every checkpoint on the ground.
void placeOnGround(std::vector<Checkpoint>& checkpoints, const GroundHeights& ground);

/// The collected count after one step: one more when the vehicle is within
/// reach (inclusive) of the current checkpoint, else unchanged. Never more
/// than one per call, so each step collects at most one checkpoint.
uint64_t collectNext(const std::vector<Checkpoint>& checkpoints, uint64_t collected, const glm::vec3& vehicle);

} // namespace tarvik
