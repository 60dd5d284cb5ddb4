#pragma once
// How a vertex binding's records are laid out, as the pipeline builder takes
// it: the owners of the records describe them (see scene/Vertex.hpp).

#include <cstdint>
#include <vector>

#include "rhi/Vulkan.hpp"

namespace ovra::rhi {

struct VertexLayout {
  struct Attribute {
    vk::Format format;
    uint32_t offset;
  };
  uint32_t stride;
  vk::VertexInputRate inputRate;
  std::vector<Attribute> attributes;
};

} // namespace ovra::rhi
