#include "scene/ShadowMap.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "base/Log.hpp"
#include "rhi/Buffer.hpp"
#include "rhi/Descriptor.hpp"
#include "rhi/Image.hpp"
#include "rhi/Pipeline.hpp"
#include "rhi/PipelineBuilder.hpp"
#include "rhi/Sampler.hpp"
#include "rhi/VulkanContext.hpp"
#include "scene/DepthImage.hpp"
#include "scene/MeshPipeline.hpp"
#include "scene/Scene.hpp"
#include "scene/Terrain.hpp"

namespace ovra {

namespace {
// The sun counts as vertical above this |y|, where (0, 1, 0) cannot be the up vector.
constexpr float kVerticalLight = 0.99f;
constexpr float kWidening = 0.05f;
// Casters up to 400 m towards the sun and 100 m beyond the slice still land in the map.
constexpr float kCasterReach = 400.0f;
constexpr float kReceiverReach = 100.0f;
constexpr uint32_t kTerrainPatchPoints = 4;
constexpr float kFootprintMarginTexels = 4.0f;

void shadowBias(rhi::GraphicsPipelineState& state) {
  state.rasterization.cullMode = vk::CullModeFlagBits::eBack;
  applyShadowBias(state);
}

// The eight corners of each cascade's slice of the camera frustum, between
// its two split distances: four on the nearer split plane, then four on the
// farther one.
std::array<std::array<glm::vec3, 8>, kShadowCascadeCount> cascadeSlices(const CameraUniform& camera) {
  const glm::mat4 inverseViewProjection = glm::inverse(camera.projection * camera.view);
  std::array<glm::vec3, 4> nearCorners{};
  std::array<glm::vec3, 4> farCorners{};
  for (int i = 0; i < 4; ++i) {
    const float x = (i & 1) != 0 ? 1.0f : -1.0f;
    const float y = (i & 2) != 0 ? 1.0f : -1.0f;
    const glm::vec4 n = inverseViewProjection * glm::vec4(x, y, 0.0f, 1.0f);
    const glm::vec4 f = inverseViewProjection * glm::vec4(x, y, 1.0f, 1.0f);
    nearCorners[i] = glm::vec3(n) / n.w;
    farCorners[i] = glm::vec3(f) / f.w;
  }

  const std::array<float, kShadowCascadeCount + 1> splits{camera.near, kShadowSplits[0], kShadowSplits[1],
                                                          kShadowSplits[2]};
  const float depthRange = camera.far - camera.near;
  std::array<std::array<glm::vec3, 8>, kShadowCascadeCount> slices{};
  for (uint32_t cascade = 0; cascade < kShadowCascadeCount; ++cascade) {
    const float t0 = (splits[cascade] - camera.near) / depthRange;
    const float t1 = (splits[cascade + 1] - camera.near) / depthRange;
    for (int i = 0; i < 4; ++i) {
      slices[cascade][i] = glm::mix(nearCorners[i], farCorners[i], t0);
      slices[cascade][i + 4] = glm::mix(nearCorners[i], farCorners[i], t1);
    }
  }
  return slices;
}

} // namespace

// Each cascade is the slice of the camera frustum between two split distances.
// The light looks at the slice's centre from half the camera's far distance
// away along the sun direction; an orthographic box around the slice's eight
// corners in light space, 5 % wider on each side so that filtering near the
// border stays inside, becomes the cascade's projection. Its depth range
// reaches far towards the sun so that hills outside the slice still cast into
// it. The final y flip matches Vulkan's downward image rows, as the camera's
// projection does, so both passes cull the same faces.
std::array<glm::mat4, kShadowCascadeCount> fitShadowCascades(const CameraUniform& camera,
                                                             const glm::vec3& lightDirection) {
  const glm::vec3 d = glm::normalize(lightDirection);
  const glm::vec3 up = std::abs(d.y) > kVerticalLight ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
  glm::mat4 flip(1.0f);
  flip[1][1] = -1.0f;

  const auto slices = cascadeSlices(camera);
  std::array<glm::mat4, kShadowCascadeCount> matrices{};
  for (uint32_t cascade = 0; cascade < kShadowCascadeCount; ++cascade) {
    const std::array<glm::vec3, 8>& corners = slices[cascade];
    glm::vec3 center(0.0f);
    for (const glm::vec3& corner : corners) {
      center += corner;
    }
    center /= 8.0f;

    const glm::vec3 eye = center - d * (0.5f * camera.far);
    const glm::mat4 view = glm::lookAtRH(eye, center, up);
    glm::vec3 lo(std::numeric_limits<float>::max());
    glm::vec3 hi(std::numeric_limits<float>::lowest());
    for (const glm::vec3& corner : corners) {
      const glm::vec3 p = glm::vec3(view * glm::vec4(corner, 1.0f));
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    const glm::vec2 margin = kWidening * (glm::vec2(hi) - glm::vec2(lo));
    const glm::mat4 projection = glm::orthoRH_ZO(lo.x - margin.x, hi.x + margin.x, lo.y - margin.y, hi.y + margin.y,
                                                 -(hi.z + kCasterReach), kReceiverReach - lo.z);
    matrices[cascade] = flip * projection * view;
  }
  return matrices;
}

// Whatever the main pass sees lies in the camera's frustum, and a point of it
// at view depth d is looked up in the cascade whose slice holds d: so the
// receivers in the slice, seen along the light, are all of the cascade's tile
// that is read. The footprint's sides face sixteen fixed directions and touch the
// outermost receiver corner in each.
std::array<ShadowFootprint, kShadowCascadeCount>
shadowFootprints(const CameraUniform& camera, const std::array<glm::mat4, kShadowCascadeCount>& lightMatrices,
                 float margin, std::span<const ShadowReceiverBox> receivers) {
  const auto slices = cascadeSlices(camera);
  const std::array<float, kShadowCascadeCount + 1> splits{camera.near, kShadowSplits[0], kShadowSplits[1],
                                                          kShadowSplits[2]};
  const glm::mat4 viewProjection = camera.projection * camera.view;
  std::array<glm::vec2, ShadowFootprint::kMaxEdges> directions{};
  for (size_t k = 0; k < directions.size(); ++k) {
    const float angle = 2.0f * std::numbers::pi_v<float> * float(k) / float(directions.size());
    directions[k] = {std::cos(angle), std::sin(angle)};
  }

  // Per cascade: the farthest reach of what it takes in along each direction.
  std::array<std::array<float, ShadowFootprint::kMaxEdges>, kShadowCascadeCount> reach{};
  std::array<bool, kShadowCascadeCount> any{};
  bool broken = false;
  for (auto& r : reach) {
    r.fill(std::numeric_limits<float>::lowest());
  }
  auto take = [&](uint32_t cascade, const glm::vec3& p) {
    const glm::vec4 clip = lightMatrices[cascade] * glm::vec4(p, 1.0f);
    const glm::vec2 xy = glm::vec2(clip) / clip.w;
    broken = broken || !std::isfinite(xy.x) || !std::isfinite(xy.y);
    for (size_t k = 0; k < directions.size(); ++k) {
      reach[cascade][k] = std::max(reach[cascade][k], glm::dot(directions[k], xy));
    }
    any[cascade] = true;
  };

  if (receivers.empty()) {
    for (uint32_t cascade = 0; cascade < kShadowCascadeCount; ++cascade) {
      for (const glm::vec3& corner : slices[cascade]) {
        take(cascade, corner);
      }
    }
  }
  const glm::vec4 depthRow(-camera.view[0][2], -camera.view[1][2], -camera.view[2][2], -camera.view[3][2]);
  for (const ShadowReceiverBox& box : receivers) {
    // Left out when all eight corners lie beyond the same side of the view;
    // each cascade then takes it when its depths overlap the cascade's slice.
    std::array<int, 4> beyond{};
    std::array<glm::vec3, 8> corners{};
    float nearest = std::numeric_limits<float>::max();
    float farthest = std::numeric_limits<float>::lowest();
    for (int i = 0; i < 8; ++i) {
      corners[i] = {(i & 1) != 0 ? box.hi.x : box.lo.x, (i & 2) != 0 ? box.hi.y : box.lo.y,
                    (i & 4) != 0 ? box.hi.z : box.lo.z};
      const glm::vec4 corner(corners[i], 1.0f);
      const glm::vec4 clip = viewProjection * corner;
      const float depth = glm::dot(depthRow, corner);
      beyond[0] += clip.x < -clip.w ? 1 : 0;
      beyond[1] += clip.x > clip.w ? 1 : 0;
      beyond[2] += clip.y < -clip.w ? 1 : 0;
      beyond[3] += clip.y > clip.w ? 1 : 0;
      nearest = std::min(nearest, depth);
      farthest = std::max(farthest, depth);
    }
    if (std::find(beyond.begin(), beyond.end(), 8) != beyond.end()) {
      continue;
    }
    for (uint32_t cascade = 0; cascade < kShadowCascadeCount; ++cascade) {
      if (farthest >= splits[cascade] && nearest <= splits[cascade + 1]) {
        for (const glm::vec3& corner : corners) {
          take(cascade, corner);
        }
      }
    }
  }

  std::array<ShadowFootprint, kShadowCascadeCount> footprints{};
  for (uint32_t cascade = 0; cascade < kShadowCascadeCount; ++cascade) {
    for (size_t k = 0; k < directions.size(); ++k) {
      // A camera or sun that gives no finite matrices leaves out nothing.
      footprints[cascade].edges[k] = broken          ? glm::vec4(0.0f, 0.0f, 1.0f, 0.0f)
                                     : any[cascade] ? glm::vec4(-directions[k], reach[cascade][k] + margin, 0.0f)
                                                    : glm::vec4(0.0f, 0.0f, -1.0f, 0.0f);
    }
  }
  return footprints;
}

vk::Rect2D footprintScissor(const ShadowFootprint& footprint, uint32_t tileSize) {
  // The outline's sides at 0, 90, 180 and 270 degrees bound it: x <= e[0].z,
  // y <= e[4].z, -x <= e[8].z and -y <= e[12].z. A side without a direction
  // holds everything or nothing, by the sign of its constant. Clip x and y
  // run from -1 to 1 across the tile, y downwards as the image's rows.
  static_assert(ShadowFootprint::kMaxEdges == 16);
  constexpr float kUnbounded = std::numeric_limits<float>::infinity();
  const auto reach = [&footprint](size_t side) {
    const glm::vec4& e = footprint.edges[side];
    return e.x != 0.0f || e.y != 0.0f ? e.z : e.z >= 0.0f ? kUnbounded : -kUnbounded;
  };
  const float size = float(tileSize);
  const auto texel = [size](float clip) { return std::clamp((clip + 1.0f) * 0.5f * size, 0.0f, size); };
  const float x0 = std::max(std::floor(texel(-reach(8))) - 1.0f, 0.0f);
  const float y0 = std::max(std::floor(texel(-reach(12))) - 1.0f, 0.0f);
  const float x1 = std::min(std::ceil(texel(reach(0))) + 1.0f, size);
  const float y1 = std::min(std::ceil(texel(reach(4))) + 1.0f, size);
  if (!(x1 > x0 && y1 > y0)) {
    return {{0, 0}, {0, 0}};
  }
  return {{int32_t(x0), int32_t(y0)}, {uint32_t(x1 - x0), uint32_t(y1 - y0)}};
}

ShadowMap::ShadowMap(std::shared_ptr<rhi::VulkanContext> vulkanContext,
                     std::shared_ptr<rhi::Descriptor> sceneDescriptor)
    : mVulkanContext(std::move(vulkanContext)), mSceneDescriptor(std::move(sceneDescriptor)) {
  createShadowResources();
  createObjectShadowPipeline();
}

ShadowMap::~ShadowMap() {
  mSampler.reset();
  mTerrainShadowPipeline.reset();
  mObjectShadowPipeline.reset();
  mLightSpaceBuffer.reset();
  mDepthImage.reset();
  mSceneDescriptor.reset();
  mVulkanContext.reset();
}

vk::Sampler ShadowMap::getSampler() const { return mSampler->getHandle(); }

void ShadowMap::createShadowResources() {
  const auto device = mVulkanContext->getDevice();
  mDepthImage = orFatal(createDepthImage(device, kExtent, "ShadowMap-DepthImage"));

  // Outside the map counts as lit: the white border compares as far away.
  auto sampler = rhi::Sampler::create({.filter = vk::Filter::eLinear,
                                       .mipmapMode = vk::SamplerMipmapMode::eNearest,
                                       .addressMode = vk::SamplerAddressMode::eClampToBorder,
                                       .compareOp = vk::CompareOp::eLessOrEqual,
                                       .maxLod = 0.0f,
                                       .borderColor = vk::BorderColor::eFloatOpaqueWhite,
                                       .device = device});
  if (!sampler) {
    throw std::runtime_error(sampler.error());
  }
  mSampler = std::move(*sampler);

  auto buffer = rhi::Buffer::create({.size = sizeof(LightSpaceUniform),
                                     .usage = vk::BufferUsageFlagBits::eUniformBuffer,
                                     .hostVisible = true,
                                     .name = "ShadowMap-LightSpaceUBO",
                                     .device = device});
  if (!buffer) {
    fatal("{}", errorText(buffer.error()));
  }
  mLightSpaceBuffer = std::move(*buffer);
  const LightSpaceUniform initial{};
  mLightSpaceBuffer->setData(&initial, sizeof(initial), 0);
}

void ShadowMap::createObjectShadowPipeline() {
  rhi::PipelineBuilder builder;
  mObjectShadowPipeline =
      builder.setName("ObjectShadowPipeline")
          .addDescriptor(0, mSceneDescriptor)
          .addPushConstantRange({.stageFlags = vk::ShaderStageFlagBits::eVertex, .offset = 0, .size = sizeof(ShadowPushConstants)})
          .addVertexBinding(0, vertexLayout())
          .addShader({.filePath = "assets/shaders/shadow.vert.glsl", .stage = vk::ShaderStageFlagBits::eVertex})
          .setDepthFormat(kSceneDepthFormat)
          .configure(shadowBias)
          .build(mVulkanContext->getDevice());
}

void ShadowMap::createTerrainShadowPipeline(const std::shared_ptr<rhi::Descriptor>& terrainDescriptor) {
  rhi::PipelineBuilder builder;
  mTerrainShadowPipeline =
      builder.setName("TerrainShadowPipeline")
          .addDescriptor(0, mSceneDescriptor)
          .addDescriptor(1, terrainDescriptor)
          .addPushConstantRange(
              {.stageFlags = vk::ShaderStageFlagBits::eTessellationEvaluation, .offset = 0, .size = sizeof(glm::mat4)})
          .addVertexBinding(0, vertexLayout())
          .addShader(
              {.filePath = "assets/shaders/shadow_terrain.vert.glsl", .stage = vk::ShaderStageFlagBits::eVertex})
          .addShader({.filePath = "assets/shaders/terrain.tesc.glsl",
                      .stage = vk::ShaderStageFlagBits::eTessellationControl})
          .addShader({.filePath = "assets/shaders/shadow_terrain.tese.glsl",
                      .stage = vk::ShaderStageFlagBits::eTessellationEvaluation})
          .setDepthFormat(kSceneDepthFormat)
          .configure([](rhi::GraphicsPipelineState& state) {
            state.inputAssembly.topology = vk::PrimitiveTopology::ePatchList;
            state.tessellation = vk::PipelineTessellationStateCreateInfo{.patchControlPoints = kTerrainPatchPoints};
            shadowBias(state);
          })
          .build(mVulkanContext->getDevice());
}

const ShadowFootprint* ShadowMap::footprintFor(const glm::mat4& lightViewProjection) const {
  for (uint32_t cascade = 0; cascade < kShadowCascadeCount; ++cascade) {
    if (mLightMatrices[cascade] == lightViewProjection) {
      return &mFootprints[cascade];
    }
  }
  return nullptr;
}

void ShadowMap::setTileSize(uint32_t texels) { mTileSize = std::clamp(texels, 1u, kShadowTileSize); }

void ShadowMap::setCascadeCount(uint32_t count) { mCascadeCount = std::clamp(count, 1u, kShadowCascadeCount); }

void ShadowMap::update(const CameraUniform& camera, const DirectionalLightUniform& light) {
  mLightMatrices = fitShadowCascades(camera, glm::vec3(light.direction));
  // Around a receiver the lookup reads up to 1.5 texels along the normal and
  // a texel further for its filter taps.
  mFootprints =
      shadowFootprints(camera, mLightMatrices, kFootprintMarginTexels * 2.0f / float(mTileSize), mReceivers);
  LightSpaceUniform block;
  block.lightMatrices = mLightMatrices;
  const float tileShare = mTileSize == kShadowTileSize ? 0.0f : float(mTileSize) / float(kShadowTileSize);
  // Cascades that are not drawn get the last drawn one's far distance, where
  // the lookup stops.
  const float last = kShadowSplits[mCascadeCount - 1];
  block.splits = glm::vec4(kShadowSplits[0], std::min(kShadowSplits[1], last), last, tileShare);
  mLightSpaceBuffer->setData(&block, sizeof(block), 0);
}

void ShadowMap::render(const rhi::Frame& frame, const Scene& scene) {
  const vk::CommandBuffer cmd = frame.commandBuffer;
  rhi::recordBarrier(cmd, mDepthImage->transition(rhi::kDepthAttachmentState));

  const vk::RenderingAttachmentInfo depth{.imageView = mDepthImage->getImageView(),
                                          .imageLayout = vk::ImageLayout::eDepthAttachmentOptimal,
                                          .loadOp = vk::AttachmentLoadOp::eClear,
                                          .storeOp = vk::AttachmentStoreOp::eStore,
                                          .clearValue = {.depthStencil = {1.0f, 0}}};
  // Only the corner of the image the cascades draw into is cleared and drawn;
  // the lookup never reads outside it.
  const vk::Extent2D used{mTileSize * mCascadeCount, mTileSize};
  cmd.beginRendering({.renderArea = {{0, 0}, used}, .layerCount = 1, .pDepthAttachment = &depth});

  const Terrain* terrain = scene.getTerrain();
  const bool drawTerrain = terrain != nullptr && mTerrainShadowPipeline && terrain->getVertexBuffer() &&
                           terrain->getIndexBuffer();
  for (uint32_t cascade = 0; cascade < mCascadeCount; ++cascade) {
    const float x = static_cast<float>(mTileSize * cascade);
    const vk::Viewport viewport{x, 0.0f, float(mTileSize), float(mTileSize), 0.0f, 1.0f};
    cmd.setViewport(0, 1, &viewport);
    // Only where the view reads the cascade: the parts of casters beyond
    // that are not rasterized.
    vk::Rect2D scissor = footprintScissor(mFootprints[cascade], mTileSize);
    scissor.offset.x += static_cast<int32_t>(mTileSize * cascade);
    cmd.setScissor(0, 1, &scissor);

    if (drawTerrain) {
      mTerrainShadowPipeline->bind(frame, cmd);
      mTerrainShadowPipeline->pushConstants(&mLightMatrices[cascade], cmd);
      const vk::DeviceSize offset = 0;
      cmd.bindVertexBuffers(0, 1, &terrain->getVertexBuffer()->getHandle(), &offset);
      cmd.bindIndexBuffer(terrain->getIndexBuffer()->getHandle(), 0, vk::IndexType::eUint32);
      // The first instance names the cascade to the control stage, which culls
      // the patches against that cascade's light box.
      cmd.drawIndexed(terrain->getIndexCount(), 1, 0, 0, cascade);
    }
    for (const auto& object : scene.getObjects()) {
      object->renderShadow(frame, *mObjectShadowPipeline, mLightMatrices[cascade]);
    }
  }
  cmd.endRendering();

  rhi::recordBarrier(cmd, mDepthImage->transition(rhi::kDepthReadState));
}

} // namespace ovra
