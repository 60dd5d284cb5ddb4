// The way the game reads its maps, over arbitrary image files: stb_image
// decodes the file as 8-bit RGB (the prop map) and as 16-bit grey (the
// heightmap), the checkpoints and trees are found in the first and put on
// the ground of the second. A file that does not decode must come back as
// an error; one that does must deliver exactly the pixels it reports.

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include <stb_image.h>

#include "FuzzSupport.hpp"
#include "game/course/Checkpoint.hpp"
#include "game/course/GroundHeights.hpp"
#include "game/course/TreeLayout.hpp"
#include "image/TextureFile.hpp"

using namespace tarvik;

using namespace ovra;

namespace {
// Larger images only make a run slower and its memory larger; the game's
// maps are 512 x 512.
constexpr long kMaxPixels = 1024 * 1024;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFile scratch("props.png");
  int width = 0, height = 0, channels = 0;
  if (stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels) &&
      long(width) * long(height) > kMaxPixels) {
    return 0;
  }
  const auto& path = scratch.write(std::span(data, size));

  const auto props = TextureFile::read(path, 3, 8);
  if (!props) {
    return 0;
  }
  FUZZ_CHECK(props->pixels != nullptr && props->width > 0 && props->height > 0);
  FUZZ_CHECK(props->pixelChannels == 3 && props->bitsPerChannel == 8);
  FUZZ_CHECK(props->channels >= 1 && props->channels <= 4);
  FUZZ_CHECK(props->byteSize() == std::size_t(props->width) * std::size_t(props->height) * 3);
  const std::span<const std::uint8_t> rgb(static_cast<const std::uint8_t*>(props->pixels.get()), props->byteSize());
  std::vector<Checkpoint> checkpoints = findCheckpoints(rgb, props->width, props->height);
  std::vector<TreeInstance> trees = findTrees(rgb, props->width, props->height);

  const auto ground = GroundHeights::load(path);
  if (!ground) {
    return 0;
  }
  placeOnGround(checkpoints, *ground);
  placeOnGround(trees, *ground);
  for (const Checkpoint& checkpoint : checkpoints) {
    FUZZ_CHECK(checkpoint.position.y >= 0.0f && checkpoint.position.y <= kWorldMaxHeight);
  }
  for (const TreeInstance& tree : trees) {
    FUZZ_CHECK(tree.position.y >= 0.0f && tree.position.y <= kWorldMaxHeight);
  }
  return 0;
}
