#include "scene/GLTF.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#define CGLTF_IMPLEMENTATION
#include <cgltf.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>
#include <spdlog/spdlog.h>

namespace ovra {

namespace {

bool contains(const std::vector<std::string>& names, const char* name) {
  return std::ranges::find(names, std::string_view(name)) != names.end();
}

/// Whether all of the accessor's elements lie in loaded data, each component
/// at an address aligned to its size. Without a buffer view an accessor reads
/// as zeros whatever count it claims (a file of a few bytes could ask for
/// billions of vertices), a buffer without data reads the same way, a huge
/// count can wrap the validator's size sum, and the readers load whole
/// floats and integers, which must be aligned.
bool holdsItsElements(const cgltf_accessor& accessor) {
  if (accessor.count == 0) {
    return true;
  }
  const cgltf_buffer_view* view = accessor.buffer_view;
  const uint8_t* data = view != nullptr ? cgltf_buffer_view_data(view) : nullptr;
  if (data == nullptr || accessor.is_sparse || accessor.stride == 0) {
    return false;
  }
  const cgltf_size component = cgltf_component_size(accessor.component_type);
  const auto address = reinterpret_cast<std::uintptr_t>(data) + accessor.offset;
  if (component == 0 || address % component != 0 || accessor.stride % component != 0) {
    return false;
  }
  const cgltf_size element = cgltf_calc_size(accessor.type, accessor.component_type);
  if (view->size < accessor.offset || view->size - accessor.offset < element) {
    return false;
  }
  return accessor.count - 1 <= (view->size - accessor.offset - element) / accessor.stride;
}

/// Whether the indices the validator reads (those of primitives and of
/// sparse accessors) start at addresses aligned to their integer size: it
/// loads them as whole integers.
bool validatorReadsAligned(const cgltf_data& data) {
  const auto aligned = [](const cgltf_buffer_view* view, cgltf_size offset, cgltf_component_type type) {
    if (view == nullptr || view->buffer == nullptr || view->buffer->data == nullptr) {
      return true;
    }
    const cgltf_size size = cgltf_component_size(type);
    const auto address = reinterpret_cast<std::uintptr_t>(view->buffer->data) + view->offset + offset;
    return size == 0 || address % size == 0;
  };
  for (cgltf_size i = 0; i < data.accessors_count; ++i) {
    const cgltf_accessor_sparse& sparse = data.accessors[i].sparse;
    if (data.accessors[i].is_sparse &&
        !aligned(sparse.indices_buffer_view, sparse.indices_byte_offset, sparse.indices_component_type)) {
      return false;
    }
  }
  for (cgltf_size m = 0; m < data.meshes_count; ++m) {
    for (cgltf_size p = 0; p < data.meshes[m].primitives_count; ++p) {
      const cgltf_accessor* indices = data.meshes[m].primitives[p].indices;
      if (indices != nullptr && !aligned(indices->buffer_view, indices->offset, indices->component_type)) {
        return false;
      }
    }
  }
  return true;
}

glm::mat4 localMatrix(const cgltf_node& node) {
  if (node.has_matrix) {
    return glm::make_mat4(node.matrix);
  }
  glm::mat4 local(1.0f);
  if (node.has_translation) {
    local = glm::translate(local, glm::make_vec3(node.translation));
  }
  if (node.has_rotation) {
    const glm::quat q(node.rotation[3], node.rotation[0], node.rotation[1], node.rotation[2]);
    local *= glm::mat4_cast(q);
  }
  if (node.has_scale) {
    local = glm::scale(local, glm::make_vec3(node.scale));
  }
  return local;
}

class NodeVisitor {
public:
  NodeVisitor(glTF& model, const NodeFilter& filter) : mModel(model), mFilter(filter) {}

  /// Walks the subtree of `root` depth first, children in order. The walk
  /// keeps its own stack: a file may nest nodes tens of thousands deep, which
  /// a recursive walk would pay for with the thread's stack.
  void visit(const cgltf_node& root) {
    struct Pending {
      const cgltf_node* node;
      glm::mat4 parent;
      bool inherited;
    };
    std::vector<Pending> pending{{&root, glm::mat4(1.0f), false}};
    while (!pending.empty()) {
      const auto [node, parent, inherited] = pending.back();
      pending.pop_back();
      const glm::mat4 world = parent * localMatrix(*node);
      if (node->name != nullptr) {
        mModel.nodeTransforms.try_emplace(node->name, world);
      }
      bool included = false;
      bool takeMesh = false;
      if (node->name != nullptr && contains(mFilter.exclude, node->name)) {
        continue;
      }
      if (inherited) {
        included = takeMesh = true;
      } else if (mFilter.include.empty()) {
        takeMesh = true;
      } else if (node->name != nullptr && contains(mFilter.include, node->name)) {
        included = takeMesh = true;
      }
      if (takeMesh && node->mesh != nullptr) {
        appendMesh(*node->mesh, world);
      }
      // Pushed last to first, so the first child is visited next.
      for (cgltf_size i = node->children_count; i > 0; --i) {
        pending.push_back({node->children[i - 1], world, included});
      }
    }
  }

private:
  void appendMesh(const cgltf_mesh& mesh, const glm::mat4& world) {
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(world)));
    for (cgltf_size p = 0; p < mesh.primitives_count; ++p) {
      const cgltf_primitive& primitive = mesh.primitives[p];
      const cgltf_accessor* positions = nullptr;
      const cgltf_accessor* normals = nullptr;
      const cgltf_accessor* texCoords = nullptr;
      for (cgltf_size a = 0; a < primitive.attributes_count; ++a) {
        const cgltf_attribute& attribute = primitive.attributes[a];
        if (attribute.type == cgltf_attribute_type_position) {
          positions = attribute.data;
        } else if (attribute.type == cgltf_attribute_type_normal) {
          normals = attribute.data;
        } else if (attribute.type == cgltf_attribute_type_texcoord && attribute.index == 0) {
          texCoords = attribute.data;
        }
      }
      if (positions == nullptr) {
        continue;
      }
      // Normals and texture coordinates that cannot be read read as zeros.
      if (normals != nullptr && !holdsItsElements(*normals)) {
        normals = nullptr;
      }
      if (texCoords != nullptr && !holdsItsElements(*texCoords)) {
        texCoords = nullptr;
      }
      if (!holdsItsElements(*positions) || (primitive.indices != nullptr && !holdsItsElements(*primitive.indices))) {
        spdlog::error("glTF: a primitive of '{}' has more vertices or indices than data; it is skipped",
                      mModel.name);
        continue;
      }
      const auto base = static_cast<uint32_t>(mModel.vertices.size());
      mModel.vertices.reserve(mModel.vertices.size() + positions->count);
      for (cgltf_size k = 0; k < positions->count; ++k) {
        Vertex vertex;
        glm::vec3 p(0.0f);
        cgltf_accessor_read_float(positions, k, glm::value_ptr(p), 3);
        vertex.position = glm::vec3(world * glm::vec4(p, 1.0f));
        // Attributes shorter than the positions read as zero.
        if (normals != nullptr && k < normals->count) {
          glm::vec3 n(0.0f);
          cgltf_accessor_read_float(normals, k, glm::value_ptr(n), 3);
          const glm::vec3 transformed = normalMatrix * n;
          vertex.normal = glm::length(transformed) > 0.0f ? glm::normalize(transformed) : glm::vec3(0.0f);
        }
        if (texCoords != nullptr && k < texCoords->count) {
          cgltf_accessor_read_float(texCoords, k, glm::value_ptr(vertex.texCoord), 2);
        }
        mModel.vertices.push_back(vertex);
      }
      if (primitive.indices != nullptr) {
        mModel.indices.reserve(mModel.indices.size() + primitive.indices->count);
        for (cgltf_size k = 0; k < primitive.indices->count; ++k) {
          const auto index = static_cast<uint32_t>(cgltf_accessor_read_index(primitive.indices, k));
          // An index past this primitive's vertices would read out of bounds
          // on the GPU; it is clamped to the primitive's last vertex.
          mModel.indices.push_back(base + std::min<uint32_t>(index, static_cast<uint32_t>(positions->count - 1)));
        }
      } else {
        mModel.indices.reserve(mModel.indices.size() + positions->count);
        for (cgltf_size k = 0; k < positions->count; ++k) {
          mModel.indices.push_back(base + static_cast<uint32_t>(k));
        }
      }
    }
  }

  glTF& mModel;
  const NodeFilter& mFilter;
};

/// Loads the buffers of parsed data (`path` locates external ones; without
/// one only embedded buffers load), validates it and flattens the default
/// scene into the model. Frees the data.
void load(glTF& model, const cgltf_options& options, cgltf_data* data, const char* path, const std::string& name,
          const NodeFilter& filter) {
  // The declared length of an embedded buffer is allocated before its text
  // is decoded: a few characters must not ask for exabytes.
  const bool embeddedFit = std::ranges::all_of(std::span(data->buffers, data->buffers_count), [](const cgltf_buffer& b) {
    return b.uri == nullptr || std::strncmp(b.uri, "data:", 5) != 0 || b.size <= std::strlen(b.uri);
  });
  if (!embeddedFit || cgltf_load_buffers(&options, data, path) != cgltf_result_success) {
    spdlog::error("glTF: failed to load buffers for '{}'", name);
    cgltf_free(data);
    return;
  }
  // Accessors that point past their buffers or indices past their vertices
  // would make the readers below run off the data: such a file is treated
  // like one that does not parse.
  if (!validatorReadsAligned(*data) || cgltf_validate(data) != cgltf_result_success) {
    spdlog::error("glTF: failed to parse '{}'", name);
    cgltf_free(data);
    return;
  }
  if (data->scenes_count > 0 && data->scene != nullptr) {
    NodeVisitor visitor(model, filter);
    for (cgltf_size i = 0; i < data->scene->nodes_count; ++i) {
      visitor.visit(*data->scene->nodes[i]);
    }
  }
  cgltf_free(data);
}

} // namespace

glTF::glTF(const std::filesystem::path& path, NodeFilter filter) : Geometry(path.string()) {
  const std::string file = path.string();
  const cgltf_options options{};
  cgltf_data* data = nullptr;
  if (cgltf_parse_file(&options, file.c_str(), &data) != cgltf_result_success) {
    spdlog::error("glTF: failed to parse '{}'", file);
    return;
  }
  load(*this, options, data, file.c_str(), file, filter);
}

glTF::glTF(std::span<const std::uint8_t> bytes, std::string_view name, NodeFilter filter) : Geometry(name) {
  const cgltf_options options{};
  cgltf_data* data = nullptr;
  if (cgltf_parse(&options, bytes.data(), bytes.size(), &data) != cgltf_result_success) {
    spdlog::error("glTF: failed to parse '{}'", this->name);
    return;
  }
  load(*this, options, data, nullptr, this->name, filter);
}

glm::mat4 glTF::getNodeTransform(const std::string& name) const {
  const auto it = nodeTransforms.find(name);
  return it != nodeTransforms.end() ? it->second : glm::mat4(1.0f);
}

} // namespace ovra
