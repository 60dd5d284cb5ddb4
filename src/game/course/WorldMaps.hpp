#pragma once
// The two maps the world is built from, read once at start-up and handed to
// what is built on them: the heightmap to the terrain (drawn and physical)
// and to the ground sampler, the prop map to the trees and the checkpoints.

#include <expected>
#include <filesystem>
#include <string>

#include <glm/vec2.hpp>

#include "base/World.hpp"
#include "game/course/GroundHeights.hpp"
#include "image/TextureFile.hpp"

namespace tarvik {

inline constexpr const char* kHeightmapPath = "assets/textures/heightmap.png";
inline constexpr const char* kPropMapPath = "assets/textures/props.png";

/// Where and which way the car starts: a point on the ground (x, z) and a
/// heading in degrees, 0 facing +Z and 90 facing +X.
struct CourseStart {
  glm::vec2 position{ovra::kSpawnPoint.x, ovra::kSpawnPoint.z};
  float headingDegrees = 0.0f;
};

/// Where a course's maps are, relative to the working directory, and its start.
struct CourseFiles {
  std::filesystem::path heightmap = kHeightmapPath;
  std::filesystem::path propMap = kPropMapPath;
  CourseStart start;
};

struct WorldMaps {
  ovra::TextureFile heightmap; ///< one 16-bit channel
  ovra::TextureFile propMap;   ///< 8-bit RGB
  GroundHeights ground;             ///< the heightmap's pixels, for height look-ups on the CPU
};

/// Reads both maps for the game, logging the heightmap's size; the error is
/// the whole message of the fatal error a map that cannot be read gives.
std::expected<WorldMaps, std::string> loadWorldMaps(const std::filesystem::path& heightmap = kHeightmapPath,
                                                    const std::filesystem::path& propMap = kPropMapPath);
/// Reads both maps from the given files; the error names the file that
/// cannot be read.
std::expected<WorldMaps, std::string> readWorldMaps(const std::filesystem::path& heightmap,
                                                    const std::filesystem::path& propMap);

} // namespace tarvik
