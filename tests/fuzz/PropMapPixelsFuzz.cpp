// The prop-map parsers over arbitrary RGB pixels and sizes: the checkpoints
// (R 255, G 0, numbered by blue) and the trees (pure green), then both put
// on a ground made from the same bytes, as the game does with its maps.
// Every prop must stand on the world square at a height of 0 to 60 metres.

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzSupport.hpp"
#include "game/course/Checkpoint.hpp"
#include "game/course/GroundHeights.hpp"
#include "game/course/TreeLayout.hpp"

using namespace tarvik;

using namespace ovra;

namespace {

/// `count` bytes: the input's bytes repeated, zeros when there are none.
std::vector<std::uint8_t> pixelsOf(std::span<const std::uint8_t> bytes, std::size_t count) {
  std::vector<std::uint8_t> pixels(count);
  for (std::size_t i = 0; i < count && !bytes.empty(); ++i) {
    pixels[i] = bytes[i % bytes.size()];
  }
  return pixels;
}

void checkOnTheMap(const glm::vec3& position) {
  FUZZ_CHECK(std::abs(position.x) <= kWorldHalfExtent);
  FUZZ_CHECK(std::abs(position.z) <= kWorldHalfExtent);
  FUZZ_CHECK(position.y >= 0.0f && position.y <= kWorldMaxHeight);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  // Negative and zero sizes are allowed: the parsers must find nothing. Up to
  // 127 pixels a side keeps a run about the parsers, not about memory.
  const int width = input.i8();
  const int height = input.i8();
  const std::size_t pixelCount = width > 0 && height > 0 ? std::size_t(width) * std::size_t(height) : 0;
  const std::vector<std::uint8_t> rgb = pixelsOf(input.rest(), 3 * pixelCount);

  std::vector<Checkpoint> checkpoints = findCheckpoints(rgb, width, height);
  std::vector<TreeInstance> trees = findTrees(rgb, width, height);
  FUZZ_CHECK(checkpoints.size() <= 256);
  FUZZ_CHECK(trees.size() <= pixelCount);
  for (std::size_t i = 1; i < checkpoints.size(); ++i) {
    FUZZ_CHECK(checkpoints[i - 1].order < checkpoints[i].order);
  }
  if (pixelCount == 0) {
    FUZZ_CHECK(checkpoints.empty() && trees.empty());
    return 0;
  }

  // The same bytes as a 16-bit heightmap of the same size.
  std::vector<std::uint16_t> heights(pixelCount);
  for (std::size_t i = 0; i < pixelCount; ++i) {
    heights[i] = static_cast<std::uint16_t>(rgb[3 * i] << 8 | rgb[3 * i + 1]);
  }
  const GroundHeights ground(std::move(heights), width, height);
  placeOnGround(checkpoints, ground);
  placeOnGround(trees, ground);
  for (const Checkpoint& checkpoint : checkpoints) {
    checkOnTheMap(checkpoint.position);
  }
  for (const TreeInstance& tree : trees) {
    checkOnTheMap(tree.position);
  }
  return 0;
}
