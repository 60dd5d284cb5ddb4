#pragma once
// Loads a glTF 2.0 file into one Geometry: the default scene's node tree is
// flattened into model space, and every named node's world matrix is kept
// so callers can find attachment points (the car's wheels).

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

#include "scene/Geometry.hpp"

namespace ovra {

/// Which nodes contribute meshes: an excluded node drops its whole subtree;
/// with an include list only the listed nodes and their subtrees are taken.
struct NodeFilter {
  std::vector<std::string> include;
  std::vector<std::string> exclude;
};

class glTF : public Geometry {
public:
  explicit glTF(const std::filesystem::path& path, NodeFilter filter = {});
  /// The same from a .gltf or .glb file's bytes already in memory; `name`
  /// names the model in messages. Data in memory has no folder, so only
  /// embedded buffers (data: URIs, the .glb binary chunk) load.
  glTF(std::span<const std::uint8_t> bytes, std::string_view name, NodeFilter filter = {});

  /// World matrix of the first node with that name, identity if none.
  glm::mat4 getNodeTransform(const std::string& name) const;

  std::unordered_map<std::string, glm::mat4> nodeTransforms;
};

} // namespace ovra
