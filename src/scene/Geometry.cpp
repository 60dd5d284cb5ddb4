/*
 * Turns lists of vertices and indices into device-local buffers and draws them, and makes two
 * kinds of mesh: a cube and a position-only copy of another mesh. The makers fill the lists alone,
 * so init must run on their result before draw, which dereferences both buffers. The draw takes
 * its count from the CPU index list, so that list has to stay as it was when uploaded.
 */
#include "scene/Geometry.hpp"

#include <array>
#include <bit>
#include <map>

#include "base/Log.hpp"
#include "rhi/Buffer.hpp"
#include "rhi/VulkanContext.hpp"

namespace ovra {

// Neither list may be empty: Vulkan allows no buffer and no copy region of zero bytes.
void Geometry::init(const rhi::VulkanContext* context) {
  const uint64_t vertexBytes = sizeof(Vertex) * vertices.size();
  const uint64_t indexBytes = sizeof(uint32_t) * indices.size();
  const auto device = context->getDevice();

  auto createDeviceLocal = [&](uint64_t size, vk::BufferUsageFlags usage, std::string_view suffix) {
    const std::string bufferName = fmt::format("{}-{}", name, suffix);
    auto buffer = rhi::Buffer::create({.size = size, .usage = usage, .hostVisible = false, .name = bufferName,
                                       .device = device});
    if (!buffer) {
      fatal("{}", errorText(buffer.error()));
    }
    return std::move(*buffer);
  };
  vertexBuffer = createDeviceLocal(vertexBytes, vk::BufferUsageFlagBits::eVertexBuffer, "VertexBuffer");
  indexBuffer = createDeviceLocal(indexBytes, vk::BufferUsageFlagBits::eIndexBuffer, "IndexBuffer");

  // One host-visible buffer carries both lists back to back, vertices first. For a cube the
  // indices take 36 × 4 = 144 bytes, starting where the 24 vertices end.
  auto staging = rhi::Buffer::create({.size = vertexBytes + indexBytes, .usage = {}, .hostVisible = true,
                                      .device = device});
  if (!staging) {
    fatal("{}", errorText(staging.error()));
  }
  (*staging)->setData(vertices.data(), vertexBytes, 0);
  (*staging)->setData(indices.data(), indexBytes, vertexBytes);
  // The staging buffer is released when init returns, so the copies must have finished by the time
  // this call comes back.
  context->submitImmediate([&](const vk::CommandBuffer& cmd) {
    const vk::BufferCopy2 vertexRegion{.srcOffset = 0, .dstOffset = 0, .size = vertexBytes};
    const vk::BufferCopy2 indexRegion{.srcOffset = vertexBytes, .dstOffset = 0, .size = indexBytes};
    cmd.copyBuffer2({.srcBuffer = (*staging)->getHandle(), .dstBuffer = vertexBuffer->getHandle(),
                     .regionCount = 1, .pRegions = &vertexRegion});
    cmd.copyBuffer2({.srcBuffer = (*staging)->getHandle(), .dstBuffer = indexBuffer->getHandle(),
                     .regionCount = 1, .pRegions = &indexRegion});
  });
}

// Binds no pipeline: the caller has already bound one that reads `Vertex` records at binding 0,
// with its push constants, on this same command buffer.
void Geometry::draw(const rhi::Frame& frame) const {
  const vk::CommandBuffer cmd = frame.commandBuffer;
  const vk::DeviceSize offset = 0;
  cmd.bindVertexBuffers(0, 1, &vertexBuffer->getHandle(), &offset);
  cmd.bindIndexBuffer(indexBuffer->getHandle(), 0, vk::IndexType::eUint32);
  cmd.drawIndexed(static_cast<uint32_t>(indices.size()), 1, 0, 0, 0);
}

namespace {
struct CubeCorner {
  glm::vec3 position;
  glm::vec2 texCoord;
};
struct CubeFace {
  glm::vec3 normal;
  // In order around the face, which createCube relies on to split it into two triangles.
  std::array<CubeCorner, 4> corners;
};
// Corners at +-1, four per face, wound so the outside is the front.
constexpr std::array<CubeFace, 6> kCubeFaces{{
    {{0, 0, -1}, {{{{-1, -1, -1}, {1, 0}}, {{-1, 1, -1}, {1, 1}}, {{1, 1, -1}, {0, 1}}, {{1, -1, -1}, {0, 0}}}}},
    {{0, 0, 1}, {{{{-1, -1, 1}, {0, 0}}, {{1, -1, 1}, {1, 0}}, {{1, 1, 1}, {1, 1}}, {{-1, 1, 1}, {0, 1}}}}},
    {{-1, 0, 0}, {{{{-1, -1, -1}, {0, 0}}, {{-1, -1, 1}, {1, 0}}, {{-1, 1, 1}, {1, 1}}, {{-1, 1, -1}, {0, 1}}}}},
    {{1, 0, 0}, {{{{1, -1, 1}, {0, 0}}, {{1, -1, -1}, {1, 0}}, {{1, 1, -1}, {1, 1}}, {{1, 1, 1}, {0, 1}}}}},
    {{0, -1, 0}, {{{{-1, -1, -1}, {0, 0}}, {{1, -1, -1}, {1, 0}}, {{1, -1, 1}, {1, 1}}, {{-1, -1, 1}, {0, 1}}}}},
    {{0, 1, 0}, {{{{-1, 1, 1}, {0, 0}}, {{1, 1, 1}, {1, 0}}, {{1, 1, -1}, {1, 1}}, {{-1, 1, -1}, {0, 1}}}}},
}};
} // namespace

Geometry createCube(std::optional<float> size) {
  // The table's corners lie at ±1, so half the edge length is the scale: a size of 3 puts them at
  // ±1.5.
  const float halfExtent = 0.5f * size.value_or(1.0f);
  Geometry cube("cube");
  for (uint32_t f = 0; f < kCubeFaces.size(); ++f) {
    for (const auto& corner : kCubeFaces[f].corners) {
      cube.vertices.push_back({corner.position * halfExtent, kCubeFaces[f].normal, corner.texCoord});
    }
    // Faces share no vertices because their normals differ. Face 2 owns vertices 8 to 11 and gets
    // the triangles 8, 9, 10 and 10, 11, 8, which meet along one diagonal and keep the face's
    // winding.
    const uint32_t b = 4 * f;
    cube.indices.insert(cube.indices.end(), {b, b + 1, b + 2, b + 2, b + 3, b});
  }
  return cube;
}

Geometry sharedCorners(const Geometry& mesh, std::string_view name) {
  Geometry shared(name);
  // Keyed by the coordinates' bits: only identical corners merge (0 and -0
  // stay apart, which costs no more than a vertex).
  std::map<std::array<uint32_t, 3>, uint32_t> corners;
  // Maps each old vertex number to its new one, so the second loop can rewrite the indices without
  // another search.
  std::vector<uint32_t> remap(mesh.vertices.size());
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    const glm::vec3 p = mesh.vertices[i].position;
    const std::array<uint32_t, 3> key{std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(p.y),
                                      std::bit_cast<uint32_t>(p.z)};
    // The size is read before the push below, so it is the number the new vertex will take. A
    // repeated corner leaves the map alone and yields the number from its first appearance: in a
    // cube, vertex 8 has the position of vertex 0, so remap[8] is 0, and the 24 vertices shrink to
    // 8.
    const auto [it, added] = corners.try_emplace(key, static_cast<uint32_t>(shared.vertices.size()));
    if (added) {
      shared.vertices.push_back({.position = p});
    }
    remap[i] = it->second;
  }
  shared.indices.reserve(mesh.indices.size());
  for (const uint32_t index : mesh.indices) {
    // Indices are not range-checked: each must be below the source mesh's vertex count.
    shared.indices.push_back(remap[index]);
  }
  return shared;
}

} // namespace ovra
