/*
 * Describes to pipeline creation how mesh data advances per vertex and model matrices per
 * instance, taking strides and byte offsets from the C++ types.
 */
#include "scene/Vertex.hpp"

#include <cstddef>

#include <glm/mat4x4.hpp>

namespace ovra {

namespace {
constexpr uint32_t kMat4Columns = 4;
} // namespace

rhi::VertexLayout vertexLayout() {
  return {.stride = sizeof(Vertex),
          .inputRate = vk::VertexInputRate::eVertex,
          .attributes = {{vk::Format::eR32G32B32Sfloat, offsetof(Vertex, position)},
                         {vk::Format::eR32G32B32Sfloat, offsetof(Vertex, normal)},
                         {vk::Format::eR32G32Sfloat, offsetof(Vertex, texCoord)}}};
}

rhi::VertexLayout instanceMatrixLayout() {
  rhi::VertexLayout layout{.stride = sizeof(glm::mat4), .inputRate = vk::VertexInputRate::eInstance, .attributes = {}};
  for (uint32_t column = 0; column < kMat4Columns; ++column) {
    // Vulkan has no matrix attribute format, so each column becomes its own attribute, at offsets
    // 0, 16, 32 and 48.
    layout.attributes.push_back({vk::Format::eR32G32B32A32Sfloat, column * static_cast<uint32_t>(sizeof(glm::vec4))});
  }
  return layout;
}

} // namespace ovra
