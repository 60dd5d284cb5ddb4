/*
 * Combines a course's two maps and its start into one layout, without drawing anything.
 * Checkpoints and trees are first found in the prop map's pixels, then set on the heightmap's
 * ground, and only then are the trees grown.
 */
#include "game/course/CourseLayout.hpp"

#include <algorithm>
#include <cstdint>
#include <numbers>
#include <span>

#include "base/Log.hpp"
#include "base/World.hpp"
#include "game/course/WorldMaps.hpp"

namespace tarvik {

CourseLayout layoutCourse(const WorldMaps& maps, const CourseStart& start) {
  const ovra::TextureFile& props = maps.propMap;
  const std::span<const uint8_t> rgb(static_cast<const uint8_t*>(props.pixels.get()), props.byteSize());
  CourseLayout layout{.ground = maps.ground,
                      .checkpoints = findCheckpoints(rgb, props.width, props.height),
                      .trees = findTrees(rgb, props.width, props.height),
                      .spawn = ovra::kSpawnPoint,
                      .spawnHeading = start.headingDegrees * std::numbers::pi_v<float> / 180.0f};
  // The start's position is two-dimensional, so its y is the world z.
  const float ground = layout.ground.heightAt(start.position.x, start.position.y);
  layout.spawn = {start.position.x, std::max(ovra::kSpawnPoint.y, ground + kSpawnDrop), start.position.y};
  placeOnGround(layout.checkpoints, layout.ground);
  if (layout.trees.empty()) {
    spdlog::warn("props.png contained no tree pixels (R=0, G=255, B=0)");
  }
  placeOnGround(layout.trees, layout.ground);
  // Must follow placeOnGround: each tree's model matrix is built from its position, height
  // included.
  growTrees(layout.trees);
  return layout;
}

} // namespace tarvik
