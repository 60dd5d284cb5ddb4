#pragma once
// Helpers for the generator tests: the assets the build generated (the tests
// run in the build folder, beside "assets/"), PNG decoding through the game's
// stb_image, and the game's own glTF loader with its results laid out for
// the checks.

#include "AssetGenerator.hpp"
#include "Image.hpp"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace assetgen::test {

/// A generated asset as the build wrote it, by its path below "assets/".
std::filesystem::path assetPath(const std::string& path);
const std::vector<std::uint8_t>& assetBytes(const std::string& path);

/// A fresh, empty folder for one test.
std::filesystem::path makeTempDir(const std::string& name);

/// Decodes with stb_image, requesting `channels` 8-bit channels.
Image8 decodePng(const std::vector<std::uint8_t>& bytes, int channels);
/// Decodes with stbi_load_16, one channel; `fileChannels` gets the file's own.
Image16 decodePng16(const std::vector<std::uint8_t>& bytes, int* fileChannels = nullptr);
bool isSixteenBitPng(const std::vector<std::uint8_t>& bytes);

struct FlatModel {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> texCoords;
  std::vector<std::uint32_t> indices;
  /// World matrix of every named node of the default scene.
  std::map<std::string, glm::mat4> nodes;
};

/// Loads a glTF file with the game's loader (ovra::glTF) into one model-space
/// mesh: nodes named in `exclude` are skipped with their subtrees; with a
/// non-empty `include`, only the meshes of included nodes and their
/// descendants are taken. A file the game cannot load gives an empty model.
FlatModel flattenGltf(const std::filesystem::path& path, const std::vector<std::string>& include = {},
                      const std::vector<std::string>& exclude = {});

struct Bounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  glm::vec3 centre() const { return 0.5f * (min + max); }
};
Bounds boundsOf(const std::vector<glm::vec3>& points);

} // namespace assetgen::test
