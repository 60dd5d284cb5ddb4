#pragma once
// The program's one mesh container: vertices and 32-bit indices on the CPU,
// uploaded once into device-local buffers and drawn with one indexed draw.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rhi/Frame.hpp"
#include "scene/Vertex.hpp"

namespace ovra {

namespace rhi {
class Buffer;
class VulkanContext;
} // namespace rhi

class Geometry {
public:
  explicit Geometry(std::string_view name) : name(name) {}
  virtual ~Geometry() = default;

  /// Uploads the lists through one staging buffer and one submission.
  void init(const rhi::VulkanContext* context);
  void draw(const rhi::Frame& frame) const;

  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  std::shared_ptr<rhi::Buffer> vertexBuffer;
  std::shared_ptr<rhi::Buffer> indexBuffer;
  std::string name;
};

/// A cube centred on the origin, 24 vertices and 36 indices; `size` is the
/// edge length (1 when not given). Not uploaded.
Geometry createCube(std::optional<float> size = std::nullopt);

/// The same triangles in the same order over one vertex per distinct position
/// (normals and texture coordinates zero), named `name`: for passes that read
/// only positions, such as the shadow pass. A flat-shaded mesh repeats each
/// corner for every face that meets there; here the vertex stage runs once
/// per corner. Not uploaded.
Geometry sharedCorners(const Geometry& mesh, std::string_view name);

} // namespace ovra
