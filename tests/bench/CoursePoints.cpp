// Prints the course as the game reads it from the prop map: one "x z" line
// (world metres) per checkpoint, in the order they must be collected, placed
// on the ground as the game places them. The scripted demo drive steers
// towards these.
//
// Usage: course-points ASSETS_DIR

#include <cstdio>
#include <span>
#include <string>

#include "game/course/Checkpoints.hpp"
#include "game/course/GroundHeights.hpp"
#include "rhi/TextureFile.hpp"

using namespace tarvik;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: course-points ASSETS_DIR\n");
    return 2;
  }
  const std::string assets = argv[1];
  auto props = ovra::rhi::TextureFile::read(assets + "/textures/props.png", 3, 8);
  auto ground = GroundHeights::load(assets + "/textures/heightmap.png");
  if (!props || !ground) {
    std::fprintf(stderr, "course-points: cannot read the prop map or the heightmap under %s\n", assets.c_str());
    return 1;
  }
  const std::span<const uint8_t> rgb(static_cast<const uint8_t*>(props->pixels.get()), props->byteSize());
  std::vector<Checkpoint> checkpoints = findCheckpoints(rgb, props->width, props->height);
  placeOnGround(checkpoints, *ground);
  for (const Checkpoint& checkpoint : checkpoints) {
    std::printf("%.3f %.3f %.3f\n", checkpoint.position.x, checkpoint.position.y, checkpoint.position.z);
  }
  return checkpoints.empty() ? 1 : 0;
}
