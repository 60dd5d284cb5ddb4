#pragma once
// The ground: a flat grid of 31 x 31 four-point patches over the world square
// (base/World.hpp) that the GPU tessellates and lifts by the 16-bit heightmap,
// coloured from three textures by surface direction. The same heightmap
// pixels build the physics heightfield, so the drawn and the driven ground
// agree.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "base/World.hpp"
#include "rhi/Frame.hpp"
#include "image/TextureFile.hpp"
#include "scene/DebugMode.hpp"
#include "scene/ShadowMap.hpp"
#include "scene/Vertex.hpp"

namespace ovra {

namespace rhi {
class Buffer;
class Descriptor;
class Image;
class Pipeline;
class Sampler;
class VulkanContext;
} // namespace rhi

class Terrain {
public:
  static constexpr uint32_t kGridVertices = 32; // per side
  static constexpr uint32_t kPatches = kGridVertices - 1;
  static constexpr float kCellSize = kWorldExtent / kPatches;

  /// The three surface textures, front (facing +Z or -Z), side and up.
  using SurfaceFiles = std::array<TextureFile, 3>;
  /// Decodes the surface textures, which may be done on any thread ahead of
  /// the terrain; the error is the whole message of the fatal error.
  static std::expected<SurfaceFiles, std::string> readSurfaceFiles();

  /// `heightmap` holds one 16-bit channel. Without `surfaces` the terrain
  /// reads them itself (a file that cannot be read is fatal).
  Terrain(std::shared_ptr<rhi::VulkanContext> vulkanContext, std::shared_ptr<rhi::Descriptor> sceneDescriptor,
          TextureFile heightmap, std::optional<SurfaceFiles> surfaces = std::nullopt);
  ~Terrain();
  Terrain(const Terrain&) = delete;
  Terrain& operator=(const Terrain&) = delete;

  void setTessellationFactor(float factor);
  float getTessellationFactor() const { return mTessellationFactor; }
  /// Draws with the filled pipeline, or the wireframe one in view mode 3.
  void draw(const rhi::Frame& frame, DebugMode mode) const;

  // Tells the shadow pass which patches can shade anything under a sun
  // shining along `lightDirection` (see findShadowCasterPatches); recomputed
  // only when the direction changes. Until the first call every patch is drawn.
  void updateShadowCasters(const glm::vec3& lightDirection);
  /// Takes a search for `lightDirection` done elsewhere (on the thread that
  /// read the course), so that the first frame need not do it.
  void setShadowCasters(const glm::vec3& lightDirection, const std::array<uint32_t, 32>& mask);
  // Tells the shadow pass where on each cascade's tile the shadow map is read
  // (see shadowFootprints): patches wholly outside are not drawn there. Lines
  // left all zero take in everything.
  void setShadowFootprints(const std::array<ShadowFootprint, kShadowCascadeCount>& footprints);

  /// Where shadows can fall: the ground and what stands on it (groundReceiverBoxes).
  const std::vector<ShadowReceiverBox>& getShadowReceivers() const { return mShadowReceivers; }

  const std::shared_ptr<rhi::Descriptor>& getDescriptor() const { return mDescriptor; }
  const std::shared_ptr<rhi::Buffer>& getVertexBuffer() const { return mVertexBuffer; }
  const std::shared_ptr<rhi::Buffer>& getIndexBuffer() const { return mIndexBuffer; }
  uint32_t getIndexCount() const { return mIndexCount; }

private:
  void generateBaseMesh();
  void loadHeightmap(TextureFile file);
  void loadTerrainTextures(SurfaceFiles files);
  void createDescriptor();
  void createPipeline();
  std::shared_ptr<rhi::Pipeline> buildPipeline(const char* name, bool wireframe) const;

  std::shared_ptr<rhi::VulkanContext> mVulkanContext;
  std::shared_ptr<rhi::Descriptor> mSceneDescriptor;
  std::shared_ptr<rhi::Buffer> mVertexBuffer;
  std::shared_ptr<rhi::Buffer> mIndexBuffer;
  uint32_t mIndexCount = 0;
  std::shared_ptr<rhi::Image> mHeightmap;
  std::unique_ptr<rhi::Sampler> mHeightmapSampler;
  std::shared_ptr<rhi::Image> mFrontTexture;
  std::shared_ptr<rhi::Image> mSideTexture;
  std::shared_ptr<rhi::Image> mUpTexture;
  std::unique_ptr<rhi::Sampler> mTextureSampler;
  float mTessellationFactor = 0.0f;
  std::vector<uint16_t> mHeights;
  int mHeightsWidth = 0;
  int mHeightsHeight = 0;
  glm::vec3 mShadowCasterDirection{0.0f};
  std::vector<ShadowReceiverBox> mShadowReceivers;
  std::shared_ptr<rhi::Buffer> mTessellationBuffer;
  std::shared_ptr<rhi::Descriptor> mDescriptor;
  std::shared_ptr<rhi::Pipeline> mPipeline;
  /// Made the first time the wireframe view is drawn: a debug view need not
  /// cost every start its pipeline.
  mutable std::shared_ptr<rhi::Pipeline> mWireframePipeline;
};

/// The patch grid: 32 x 32 vertices at height 0 and 31 x 31 patches of four
/// control points, as the tessellation shaders expect them.
struct TerrainMesh {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
};
TerrainMesh makeTerrainMesh();

// One bit per patch, row by row (bit p of row q: the patch whose corner 0
// lies at column p, row q of the grid).
using ShadowCasterMask = std::array<uint32_t, 32>;

// The patches whose ground can stand between the sun and anything else: from
// points of the ground a ray along `lightDirection` (the way the light
// travels) that comes out of the ground again before it leaves the world.
// Ground that no such ray leaves only ever shades itself, where its own
// lighting already faces away from the sun, so the shadow pass can skip it.
// Sampled every second heightmap pixel and widened by one patch all round;
// a sun at or below the horizon gives every patch.
ShadowCasterMask findShadowCasterPatches(const uint16_t* pixels, int width, int height, uint32_t patches,
                                         const glm::vec3& lightDirection);

/// Boxes over a `cells` x `cells` grid laid over the world, each from the
/// lowest ground in its cell to `aboveGround` metres over the highest: the
/// ground and anything standing on it no taller than that.
std::vector<ShadowReceiverBox> groundReceiverBoxes(const uint16_t* pixels, int width, int height, int cells,
                                                   float aboveGround);

/// The height the terrain shaders give the ground at (x, z): the heightmap
/// sampled bilinearly between pixel centres, its pixels laid over the world
/// and scaled to heights as base/World.hpp describes. The shaders do the same
/// arithmetic on the GPU.
float terrainHeightAt(const uint16_t* pixels, int width, int height, float x, float z);

} // namespace ovra
