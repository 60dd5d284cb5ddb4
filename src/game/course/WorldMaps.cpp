/*
 * Reads the heightmap and then the prop map, stopping at the first one that fails, and bundles
 * both with the ground heights taken from the heightmap. The two loaders follow the same steps;
 * they differ in the text of their errors and in that loadWorldMaps logs the heightmap's size.
 */
#include "game/course/WorldMaps.hpp"

#include "base/Log.hpp"

namespace tarvik {

std::expected<WorldMaps, std::string> loadWorldMaps(const std::filesystem::path& heightmapPath,
                                                    const std::filesystem::path& propMapPath) {
  auto heightmap = ovra::TextureFile::read(heightmapPath, 1, 16);
  if (!heightmap) {
    return std::unexpected(fmt::format("Failed to load heightmap: {}", ovra::errorText(heightmapPath.string())));
  }
  spdlog::info("Heightmap loaded from disk: {}x{} ({} channels)", heightmap->width, heightmap->height,
               heightmap->channels);
  auto propMap = ovra::TextureFile::read(propMapPath, 3, 8);
  if (!propMap) {
    return std::unexpected(fmt::format("Failed to load props texture: {}", ovra::errorText(propMapPath.string())));
  }
  // The ground heights must be taken before the return below, which moves the heightmap's contents
  // into the result.
  GroundHeights ground = GroundHeights::fromFile(*heightmap);
  return WorldMaps{.heightmap = std::move(*heightmap), .propMap = std::move(*propMap), .ground = std::move(ground)};
}

std::expected<WorldMaps, std::string> readWorldMaps(const std::filesystem::path& heightmapPath,
                                                    const std::filesystem::path& propMapPath) {
  auto heightmap = ovra::TextureFile::read(heightmapPath, 1, 16);
  if (!heightmap) {
    // The reader's own error is passed on as it is, without the prefix that loadWorldMaps puts
    // before its message.
    return std::unexpected(heightmap.error());
  }
  auto propMap = ovra::TextureFile::read(propMapPath, 3, 8);
  if (!propMap) {
    return std::unexpected(propMap.error());
  }
  GroundHeights ground = GroundHeights::fromFile(*heightmap);
  return WorldMaps{.heightmap = std::move(*heightmap), .propMap = std::move(*propMap), .ground = std::move(ground)};
}

} // namespace tarvik
