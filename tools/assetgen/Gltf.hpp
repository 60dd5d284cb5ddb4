#pragma once
// A small glTF 2.0 scene description and its serialisation: the JSON file
// (written by cgltf_write) and the one binary buffer it points to.

#include "Mesh.hpp"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct GltfMaterial {
  std::string name;
  glm::vec4 baseColour{1.0f};
  /// Base-colour texture relative to the .gltf file; empty for none.
  std::string textureUri;
  float roughness = 0.8f;
};

struct GltfMesh {
  std::string name;
  MeshData data;
  int material = -1;
};

struct GltfNode {
  std::string name;
  int mesh = -1;
  glm::vec3 translation{0.0f};
  std::vector<int> children;
};

struct GltfModel {
  std::vector<GltfNode> nodes;
  /// Root nodes of the default (and only) scene.
  std::vector<int> roots;
  std::vector<GltfMesh> meshes;
  std::vector<GltfMaterial> materials;
};

struct GltfFiles {
  std::string json;
  std::vector<std::uint8_t> buffer;
};

/// Serialises the model; the JSON refers to the buffer as `bufferUri`.
GltfFiles serialiseGltf(const GltfModel& model, const std::string& bufferUri);

} // namespace assetgen
