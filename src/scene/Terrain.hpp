#pragma once
// The ground: a flat grid of 31 x 31 four-point patches over the world square
// (base/World.hpp) that the GPU tessellates and lifts by the 16-bit heightmap,
// coloured from three textures by surface direction. The same heightmap
// pixels build the physics heightfield, so the drawn and the driven ground
// agree.

#include <memory>

#include <vector>

#include "base/World.hpp"
#include "rhi/Frame.hpp"
#include "scene/Vertex.hpp"

namespace ovra {

class TerrainPhysics;
namespace rhi {
class Buffer;
class Descriptor;
class Image;
class Pipeline;
class Sampler;
struct TextureFile;
class VulkanContext;
} // namespace rhi

class Terrain {
public:
  static constexpr uint32_t kGridVertices = 32; // per side
  static constexpr uint32_t kPatches = kGridVertices - 1;
  static constexpr float kCellSize = kWorldExtent / kPatches;

  /// `heightmap` holds one 16-bit channel; it also builds the body of
  /// `terrainPhysics`, when there is one.
  Terrain(std::shared_ptr<rhi::VulkanContext> vulkanContext, std::shared_ptr<rhi::Descriptor> sceneDescriptor,
          std::shared_ptr<TerrainPhysics> terrainPhysics, rhi::TextureFile heightmap);
  ~Terrain();
  Terrain(const Terrain&) = delete;
  Terrain& operator=(const Terrain&) = delete;

  void setTessellationFactor(float factor);
  float getTessellationFactor() const { return tessellationFactor; }
  /// Draws with the filled pipeline, or the wireframe one in view mode 3.
  void draw(const rhi::Frame& frame, int32_t viewMode) const;

  const std::shared_ptr<rhi::Descriptor>& getDescriptor() const { return descriptor; }
  const std::shared_ptr<rhi::Buffer>& getVertexBuffer() const { return vertexBuffer; }
  const std::shared_ptr<rhi::Buffer>& getIndexBuffer() const { return indexBuffer; }
  uint32_t getIndexCount() const { return indexCount; }

private:
  void generateBaseMesh();
  void loadHeightmap(rhi::TextureFile file);
  void loadTerrainTextures();
  void createDescriptor();
  void createPipeline();
  void createWireframePipeline();
  std::shared_ptr<rhi::Pipeline> buildPipeline(const char* name, bool wireframe) const;

  std::shared_ptr<rhi::VulkanContext> vulkanContext;
  std::shared_ptr<rhi::Descriptor> sceneDescriptor;
  std::shared_ptr<rhi::Buffer> vertexBuffer;
  std::shared_ptr<rhi::Buffer> indexBuffer;
  uint32_t indexCount = 0;
  std::shared_ptr<rhi::Image> heightmap;
  std::unique_ptr<rhi::Sampler> heightmapSampler;
  std::shared_ptr<rhi::Image> frontTexture;
  std::shared_ptr<rhi::Image> sideTexture;
  std::shared_ptr<rhi::Image> upTexture;
  std::unique_ptr<rhi::Sampler> textureSampler;
  float tessellationFactor = 0.0f;
  std::shared_ptr<rhi::Buffer> tessellationBuffer;
  std::shared_ptr<rhi::Descriptor> descriptor;
  std::shared_ptr<rhi::Pipeline> pipeline;
  std::shared_ptr<rhi::Pipeline> wireframePipeline;
  std::shared_ptr<TerrainPhysics> terrainPhysics;
};

/// The patch grid: 32 x 32 vertices at height 0 and 31 x 31 patches of four
/// control points, as the tessellation shaders expect them.
struct TerrainMesh {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
};
TerrainMesh makeTerrainMesh();

/// The height the terrain shaders give the ground at (x, z): the heightmap
/// sampled bilinearly between pixel centres, its pixels laid over the world
/// and scaled to heights as base/World.hpp describes. The shaders do the same
/// arithmetic on the GPU.
float terrainHeightAt(const uint16_t* pixels, int width, int height, float x, float z);

} // namespace ovra
