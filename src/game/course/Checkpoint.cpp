/*
 * Turns painted pixels of the prop map into ordered checkpoints and tells when the vehicle
 * collects the next one. findCheckpoints knows nothing of the terrain, so placeOnGround has to run
 * before collectNext, which measures distance in three dimensions, height included. Progress is a
 * plain count that the caller passes in and gets back.
 */
#include "game/course/Checkpoint.hpp"

#include <map>

#include <glm/geometric.hpp>

#include "base/World.hpp"
#include "game/course/GroundHeights.hpp"

using namespace ovra;

namespace tarvik {

namespace {
constexpr uint8_t kCheckpointRed = 255;
constexpr uint8_t kCheckpointGreen = 0;
} // namespace

std::vector<Checkpoint> findCheckpoints(std::span<const uint8_t> rgb, int width, int height) {
  struct Group {
    double columnSum = 0.0;
    double rowSum = 0.0;
    uint64_t count = 0;
  };
  // Ordered by blue value, which is the course order.
  std::map<int32_t, Group> groups;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const size_t at = 3 * (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column));
      if (rgb[at] == kCheckpointRed && rgb[at + 1] == kCheckpointGreen) {
        // The first pixel of a blue value creates its zeroed group, so each group has a count of
        // at least one when it is divided by below.
        Group& group = groups[rgb[at + 2]];
        group.columnSum += column;
        group.rowSum += row;
        ++group.count;
      }
    }
  }
  std::vector<Checkpoint> checkpoints;
  checkpoints.reserve(groups.size());
  for (const auto& [order, group] : groups) {
    const auto count = static_cast<double>(group.count);
    // Pixels at columns 10 and 12 of row 4 average to the map point (11, 4).
    checkpoints.push_back({order, mapPixelToWorld(static_cast<float>(group.columnSum / count),
                                                  static_cast<float>(group.rowSum / count), width, height)});
  }
  return checkpoints;
}

void placeOnGround(std::vector<Checkpoint>& checkpoints, const GroundHeights& ground) {
  for (Checkpoint& checkpoint : checkpoints) {
    checkpoint.position.y = ground.heightAt(checkpoint.position.x, checkpoint.position.z);
  }
}

uint64_t collectNext(const std::vector<Checkpoint>& checkpoints, uint64_t collected, const glm::vec3& vehicle) {
  // `collected` is also the index of the next checkpoint; once all are taken there is none left to
  // index.
  if (collected >= checkpoints.size()) {
    return collected;
  }
  const glm::vec3 offset = vehicle - checkpoints[collected].position;
  const float distanceSquared = glm::dot(offset, offset);
  constexpr float kRadiusSquared = kCheckpointReach * kCheckpointReach;
  return distanceSquared <= kRadiusSquared ? collected + 1 : collected;
}

} // namespace tarvik
