#pragma once
// The mesh vertex every pipeline's vertex binding 0 reads: 32 bytes, tightly
// packed.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "rhi/VertexLayout.hpp"

namespace ovra {

struct Vertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f};
  glm::vec2 texCoord{0.0f};
};
static_assert(sizeof(Vertex) == 32, "the vertex layout is fixed at 32 bytes");

/// `Vertex` records, one per vertex.
rhi::VertexLayout vertexLayout();

/// One model matrix per instance, as four column vectors.
rhi::VertexLayout instanceMatrixLayout();

} // namespace ovra
