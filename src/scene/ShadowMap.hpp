#pragma once
// Cascaded shadows from the sun: three orthographic cascades covering the
// camera's view up to 20, 70 and 250 m, rendered side by side into one
// 6144 x 2048 depth image that the main pass samples with a comparison sampler.

#include <array>
#include <memory>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "rhi/Frame.hpp"
#include "rhi/Vulkan.hpp"
#include "scene/ICamera.hpp"

namespace ovra {

class Scene;
struct DirectionalLightUniform;
namespace rhi {
class Buffer;
class Descriptor;
class Image;
class Pipeline;
class Sampler;
class VulkanContext;
} // namespace rhi

inline constexpr uint32_t kShadowCascadeCount = 3;
inline constexpr uint32_t kShadowTileSize = 2048;
/// Far distance of each cascade; the first starts at the camera's near plane.
inline constexpr std::array<float, kShadowCascadeCount> kShadowSplits{20.0f, 70.0f, 250.0f};

/// The light-space block of the scene descriptor (binding 4, 208 bytes).
/// `splits` holds the far distance of each cascade and, in w, the share of
/// each tile's side that the pass draws into: 0 for all of it.
struct LightSpaceUniform {
  std::array<glm::mat4, kShadowCascadeCount> lightMatrices{glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f)};
  glm::vec4 splits{0.0f};
};
static_assert(sizeof(LightSpaceUniform) == 208);

/// The light view-projection of every cascade for a camera and a sun
/// direction (pointing from the sun into the scene).
std::array<glm::mat4, kShadowCascadeCount> fitShadowCascades(const CameraUniform& camera,
                                                             const glm::vec3& lightDirection);

/// Where on a cascade's tile anything can read the shadow map: around
/// whatever receives shadows in the camera-frustum slice the cascade serves,
/// seen along the light (an orthographic view, so a receiver and whatever
/// shades it share a point of the tile). Sixteen lines in the cascade's clip
/// space: a point (x, y) is inside when x * e.x + y * e.y + e.z >= 0 for
/// every line e.
struct ShadowFootprint {
  static constexpr size_t kMaxEdges = 16; // as kShadowFootprintLines in the shaders
  std::array<glm::vec4, kMaxEdges> edges{};
};

/// A box in which things that receive the sun's shadows may lie.
struct ShadowReceiverBox {
  glm::vec3 lo{0.0f};
  glm::vec3 hi{0.0f};
};

/// The footprint of each cascade for the matrices `fitShadowCascades` made
/// for `camera`: an outline of sixteen sides around the receiver boxes that reach into the
/// cascade's slice (around the whole slice when `receivers` is empty), widened
/// by `margin` in clip-space units (2 across a tile), enough for the lookup's
/// normal offset and filter taps around a receiver. A slice that holds no
/// receiver gets a footprint that takes in nothing.
std::array<ShadowFootprint, kShadowCascadeCount>
shadowFootprints(const CameraUniform& camera, const std::array<glm::mat4, kShadowCascadeCount>& lightMatrices,
                 float margin, std::span<const ShadowReceiverBox> receivers = {});

/// The texels of a tile `tileSize` across that hold a footprint, with a texel
/// to spare on every side, as a rectangle from the tile's corner: empty for a
/// footprint that takes in nothing, the whole tile for one that leaves out
/// nothing. Nothing drawn outside it is ever read.
vk::Rect2D footprintScissor(const ShadowFootprint& footprint, uint32_t tileSize);

class ShadowMap {
public:
  static constexpr vk::Extent2D kExtent{kShadowTileSize * kShadowCascadeCount, kShadowTileSize};

  ShadowMap(std::shared_ptr<rhi::VulkanContext> vulkanContext, std::shared_ptr<rhi::Descriptor> sceneDescriptor);
  ~ShadowMap();
  ShadowMap(const ShadowMap&) = delete;
  ShadowMap& operator=(const ShadowMap&) = delete;

  /// Builds the terrain's caster pipeline once the terrain's descriptor exists.
  void createTerrainShadowPipeline(const std::shared_ptr<rhi::Descriptor>& terrainDescriptor);
  /// Refits the cascades to the camera and rewrites the light-space block.
  void update(const CameraUniform& camera, const DirectionalLightUniform& light);
  /// Records the shadow pass: every cascade, terrain first, then the objects.
  void render(const rhi::Frame& frame, const Scene& scene);

  /// The side of each cascade's tile: kShadowTileSize by default, filling the
  /// image; less for a cheaper pass with coarser shadows, the tiles then side
  /// by side in the image's top-left corner. Takes effect at the next update.
  void setTileSize(uint32_t texels);
  uint32_t getTileSize() const { return mTileSize; }
  /// How many of the cascades are drawn, nearest first (1 to
  /// kShadowCascadeCount, all by default). Beyond the last one drawn the
  /// lookup finds no shadow, fading out as it does at the end of the last
  /// cascade. Takes effect at the next update.
  void setCascadeCount(uint32_t count);
  uint32_t getCascadeCount() const { return mCascadeCount; }

  const std::shared_ptr<rhi::Image>& getDepthImage() const { return mDepthImage; }
  vk::Sampler getSampler() const;
  const std::shared_ptr<rhi::Buffer>& getLightSpaceBuffer() const { return mLightSpaceBuffer; }
  const std::array<glm::mat4, kShadowCascadeCount>& getLightMatrices() const { return mLightMatrices; }
  /// Each cascade's footprint (see shadowFootprints) since the last update.
  const std::array<ShadowFootprint, kShadowCascadeCount>& getFootprints() const { return mFootprints; }
  /// The footprint of the cascade drawn with `lightViewProjection`, or
  /// nullptr when no cascade has that matrix.
  const ShadowFootprint* footprintFor(const glm::mat4& lightViewProjection) const;
  /// Where the things that receive shadows can be (the ground and what
  /// stands on it); with none given, anywhere in the view.
  /// Takes effect at the next update. The list is taken over, not copied:
  /// `receivers` gets the previous one back, so that a caller gathering
  /// them every frame reuses its memory.
  void exchangeReceivers(std::vector<ShadowReceiverBox>& receivers) { mReceivers.swap(receivers); }
  bool hasTerrainPipeline() const { return mTerrainShadowPipeline != nullptr; }

private:
  void createShadowResources();
  void createObjectShadowPipeline();

  std::shared_ptr<rhi::VulkanContext> mVulkanContext;
  std::shared_ptr<rhi::Descriptor> mSceneDescriptor;
  std::shared_ptr<rhi::Image> mDepthImage;
  std::unique_ptr<rhi::Sampler> mSampler;
  std::array<glm::mat4, kShadowCascadeCount> mLightMatrices{glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f)};
  std::array<ShadowFootprint, kShadowCascadeCount> mFootprints{};
  std::vector<ShadowReceiverBox> mReceivers;
  std::shared_ptr<rhi::Buffer> mLightSpaceBuffer;
  std::shared_ptr<rhi::Pipeline> mObjectShadowPipeline;
  std::shared_ptr<rhi::Pipeline> mTerrainShadowPipeline;
  uint32_t mTileSize = kShadowTileSize;
  uint32_t mCascadeCount = kShadowCascadeCount;
};

} // namespace ovra
