/*
 * Reads the heightmap and the prop map from disk, builds the ground heights from the heightmap,
 * and returns all three in one value.
 */
#include "game/WorldMaps.hpp"

#include "base/Log.hpp"

WorldMaps loadWorldMaps() {
  auto heightmap = ovra::rhi::TextureFile::read(kHeightmapPath, 1, 16);
  if (!heightmap) {
    ovra::fatal("Failed to load heightmap: {}", ovra::errorText(kHeightmapPath));
  }
  spdlog::info("Heightmap loaded from disk: {}x{} ({} channels)", heightmap->width, heightmap->height,
               heightmap->channels);
  auto propMap = ovra::rhi::TextureFile::read(kPropMapPath, 3, 8);
  if (!propMap) {
    ovra::fatal("Failed to load props texture: {}", ovra::errorText(kPropMapPath));
  }
  // Has to come before the return, which moves the heightmap away.
  GroundHeights ground = GroundHeights::fromFile(*heightmap);
  return {.heightmap = std::move(*heightmap), .propMap = std::move(*propMap), .ground = std::move(ground)};
}
