/*
 * Turns generated files into plain structures that tests can compare. Asset bytes come from disk
 * through a cache that lasts as long as the process, PNG bytes pass through stb_image into images
 * owning their own pixels, and glTF files pass through the game's loader into a FlatModel. An
 * asset that cannot be opened or a PNG that cannot be decoded throws, which fails the calling
 * test.
 */
#include "TestSupport.hpp"

// stb_image and cgltf are compiled into the game's library; the tests decode
// and load with those very builds.
#include <stb_image.h>

#include "scene/GLTF.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace assetgen::test {

std::filesystem::path assetPath(const std::string& path) {
  return std::filesystem::current_path() / "assets" / path;
}

const std::vector<std::uint8_t>& assetBytes(const std::string& path) {
  static std::map<std::string, std::vector<std::uint8_t>> cache;
  // A path's file is read on its first request. Map elements never move, so references returned
  // earlier stay valid as more assets are added.
  auto [it, added] = cache.try_emplace(path);
  if (added) {
    std::ifstream in(assetPath(path), std::ios::binary);
    if (!in) {
      throw std::runtime_error("cannot read " + assetPath(path).string());
    }
    it->second.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return it->second;
}

std::filesystem::path makeTempDir(const std::string& name) {
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("assetgen-" + name + "-" + std::to_string(::getpid()));
  // The process id keeps concurrent runs apart, but ids are reused, so leftovers of an earlier run
  // are cleared first.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

Image8 decodePng(const std::vector<std::uint8_t>& bytes, int channels) {
  int w = 0;
  int h = 0;
  int fileChannels = 0;
  stbi_uc* pixels =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &fileChannels, channels);
  if (pixels == nullptr) {
    throw std::runtime_error(std::string("PNG decoding failed: ") + stbi_failure_reason());
  }
  // The copy length comes from the image, so its constructor must size `pixels` to the w * h *
  // channels bytes that stb_image returned.
  Image8 image(w, h, channels);
  std::memcpy(image.pixels.data(), pixels, image.pixels.size());
  stbi_image_free(pixels);
  return image;
}

Image16 decodePng16(const std::vector<std::uint8_t>& bytes, int* fileChannels) {
  int w = 0;
  int h = 0;
  int channels = 0;
  // The final 1 requests grey output; `channels` still receives the file's own count.
  stbi_us* pixels = stbi_load_16_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 1);
  if (pixels == nullptr) {
    throw std::runtime_error(std::string("PNG decoding failed: ") + stbi_failure_reason());
  }
  if (fileChannels != nullptr) {
    *fileChannels = channels;
  }
  // Widening w first keeps the product out of int arithmetic. The vector copies the samples, so
  // the decoder's buffer can be freed next.
  Image16 image{w, h, std::vector<std::uint16_t>(pixels, pixels + static_cast<std::size_t>(w) * h)};
  stbi_image_free(pixels);
  return image;
}

bool isSixteenBitPng(const std::vector<std::uint8_t>& bytes) {
  return stbi_is_16_bit_from_memory(bytes.data(), static_cast<int>(bytes.size())) != 0;
}

FlatModel flattenGltf(const std::filesystem::path& path, const std::vector<std::string>& include,
                      const std::vector<std::string>& exclude) {
  const ovra::glTF model(path, ovra::NodeFilter{.include = include, .exclude = exclude});
  FlatModel out;
  // The three arrays grow in step, so one index addresses the position, normal and texture
  // coordinate of the same vertex and the loader's indices can be copied unchanged.
  for (const ovra::Vertex& vertex : model.vertices) {
    out.positions.push_back(vertex.position);
    out.normals.push_back(vertex.normal);
    out.texCoords.push_back(vertex.texCoord);
  }
  out.indices = model.indices;
  out.nodes.insert(model.nodeTransforms.begin(), model.nodeTransforms.end());
  return out;
}

// Needs at least one point. Starting from the first point instead of zero keeps the origin out:
// heights 2 and 5 give a minimum of 2.
Bounds boundsOf(const std::vector<glm::vec3>& points) {
  Bounds b{points.front(), points.front()};
  for (const glm::vec3& p : points) {
    b.min = glm::min(b.min, p);
    b.max = glm::max(b.max, p);
  }
  return b;
}

} // namespace assetgen::test
