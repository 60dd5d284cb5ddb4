#include "TestSupport.hpp"

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define CGLTF_IMPLEMENTATION
#include <cgltf.h>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/transform.hpp>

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
  Image8 image(w, h, channels);
  std::memcpy(image.pixels.data(), pixels, image.pixels.size());
  stbi_image_free(pixels);
  return image;
}

Image16 decodePng16(const std::vector<std::uint8_t>& bytes, int* fileChannels) {
  int w = 0;
  int h = 0;
  int channels = 0;
  stbi_us* pixels = stbi_load_16_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 1);
  if (pixels == nullptr) {
    throw std::runtime_error(std::string("PNG decoding failed: ") + stbi_failure_reason());
  }
  if (fileChannels != nullptr) {
    *fileChannels = channels;
  }
  Image16 image{w, h, std::vector<std::uint16_t>(pixels, pixels + static_cast<std::size_t>(w) * h)};
  stbi_image_free(pixels);
  return image;
}

bool isSixteenBitPng(const std::vector<std::uint8_t>& bytes) {
  return stbi_is_16_bit_from_memory(bytes.data(), static_cast<int>(bytes.size())) != 0;
}

namespace {

bool listed(const std::vector<std::string>& names, const char* name) {
  return name != nullptr && std::ranges::find(names, std::string(name)) != names.end();
}

glm::mat4 localMatrix(const cgltf_node& node) {
  if (node.has_matrix) {
    return glm::make_mat4(node.matrix);
  }
  glm::mat4 m(1.0f);
  if (node.has_translation) {
    m = m * glm::translate(glm::make_vec3(node.translation));
  }
  if (node.has_rotation) {
    const glm::quat q(node.rotation[3], node.rotation[0], node.rotation[1], node.rotation[2]);
    m = m * glm::mat4_cast(q);
  }
  if (node.has_scale) {
    m = m * glm::scale(glm::make_vec3(node.scale));
  }
  return m;
}

void visit(const cgltf_node& node, const glm::mat4& parent, bool inherited, const std::vector<std::string>& include,
           const std::vector<std::string>& exclude, FlatModel& out) {
  const glm::mat4 world = parent * localMatrix(node);
  if (node.name != nullptr) {
    out.nodes.emplace(node.name, world);
  }
  if (listed(exclude, node.name)) {
    return;
  }
  bool take = false;
  bool included = false;
  if (inherited) {
    take = included = true;
  } else if (include.empty()) {
    take = true;
  } else if (listed(include, node.name)) {
    take = included = true;
  }
  if (take && node.mesh != nullptr) {
    const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(world));
    for (cgltf_size p = 0; p < node.mesh->primitives_count; ++p) {
      const cgltf_primitive& primitive = node.mesh->primitives[p];
      const cgltf_accessor* position = nullptr;
      const cgltf_accessor* normal = nullptr;
      const cgltf_accessor* texCoord = nullptr;
      for (cgltf_size a = 0; a < primitive.attributes_count; ++a) {
        const cgltf_attribute& attribute = primitive.attributes[a];
        if (attribute.type == cgltf_attribute_type_position) {
          position = attribute.data;
        } else if (attribute.type == cgltf_attribute_type_normal) {
          normal = attribute.data;
        } else if (attribute.type == cgltf_attribute_type_texcoord && attribute.index == 0) {
          texCoord = attribute.data;
        }
      }
      if (position == nullptr) {
        continue;
      }
      const auto base = static_cast<std::uint32_t>(out.positions.size());
      for (cgltf_size k = 0; k < position->count; ++k) {
        glm::vec3 v{0.0f};
        cgltf_accessor_read_float(position, k, glm::value_ptr(v), 3);
        out.positions.push_back(glm::vec3(world * glm::vec4(v, 1.0f)));
        glm::vec3 n{0.0f};
        if (normal != nullptr) {
          cgltf_accessor_read_float(normal, k, glm::value_ptr(n), 3);
          n = glm::normalize(normalMatrix * n);
        }
        out.normals.push_back(n);
        glm::vec2 uv{0.0f};
        if (texCoord != nullptr) {
          cgltf_accessor_read_float(texCoord, k, glm::value_ptr(uv), 2);
        }
        out.texCoords.push_back(uv);
      }
      if (primitive.indices != nullptr) {
        for (cgltf_size k = 0; k < primitive.indices->count; ++k) {
          out.indices.push_back(base + static_cast<std::uint32_t>(cgltf_accessor_read_index(primitive.indices, k)));
        }
      } else {
        for (cgltf_size k = 0; k < position->count; ++k) {
          out.indices.push_back(base + static_cast<std::uint32_t>(k));
        }
      }
    }
  }
  for (cgltf_size c = 0; c < node.children_count; ++c) {
    visit(*node.children[c], world, included, include, exclude, out);
  }
}

} // namespace

FlatModel flattenGltf(const std::filesystem::path& path, const std::vector<std::string>& include,
                      const std::vector<std::string>& exclude) {
  cgltf_options options{};
  cgltf_data* data = nullptr;
  if (cgltf_parse_file(&options, path.c_str(), &data) != cgltf_result_success) {
    throw std::runtime_error("cannot parse " + path.string());
  }
  if (cgltf_load_buffers(&options, data, path.c_str()) != cgltf_result_success) {
    cgltf_free(data);
    throw std::runtime_error("cannot load the buffers of " + path.string());
  }
  FlatModel out;
  if (data->scene != nullptr) {
    for (cgltf_size i = 0; i < data->scene->nodes_count; ++i) {
      visit(*data->scene->nodes[i], glm::mat4(1.0f), false, include, exclude, out);
    }
  }
  cgltf_free(data);
  return out;
}

Bounds boundsOf(const std::vector<glm::vec3>& points) {
  Bounds b{points.front(), points.front()};
  for (const glm::vec3& p : points) {
    b.min = glm::min(b.min, p);
    b.max = glm::max(b.max, p);
  }
  return b;
}

} // namespace assetgen::test
