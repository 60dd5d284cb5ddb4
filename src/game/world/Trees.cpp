#include "game/world/Trees.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec4.hpp>

#include "base/Log.hpp"
#include "game/course/GroundHeights.hpp"
#include "rhi/Buffer.hpp"
#include "rhi/Descriptor.hpp"
#include "rhi/Image.hpp"
#include "rhi/Pipeline.hpp"
#include "rhi/PipelineBuilder.hpp"
#include "rhi/Sampler.hpp"
#include "image/TextureFile.hpp"
#include "rhi/Upload.hpp"
#include "rhi/VulkanContext.hpp"
#include "scene/GLTF.hpp"
#include "scene/MeshPipeline.hpp"
#include "scene/ShadowMap.hpp"

using namespace ovra;

namespace tarvik {

namespace {
constexpr const char* kTreeModelPath = "assets/models/tree/scene.gltf";
constexpr const char* kTreeTexturePath = "assets/models/tree/textures/tree_baseColor.png";


// About 39 m a cell: fine enough that a pass leaves most cells out, coarse
// enough for few draws.
constexpr int kCellsPerSide = 8;

constexpr glm::vec4 kColour{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 kLighting{0.1f, 0.7f, 0.2f, 10.0f}; // ambient, diffuse, specular, shininess
// Metres around the line of sight to the car kept clear of foliage: the car
// is about 3.5 m long, and a little more keeps its outline free.
constexpr float kViewFadeRadius = 2.5f;

// The clip-space positions of the eight corners of the box from `lo` to `hi`.
std::array<glm::vec4, 8> clipCorners(const glm::mat4& clipFromWorld, const glm::vec3& lo, const glm::vec3& hi) {
  std::array<glm::vec4, 8> corners{};
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner{(i & 1) != 0 ? hi.x : lo.x, (i & 2) != 0 ? hi.y : lo.y, (i & 4) != 0 ? hi.z : lo.z};
    corners[i] = clipFromWorld * glm::vec4(corner, 1.0f);
  }
  return corners;
}

// True when all the corners lie beyond the same plane of the volume drawn
// into (depth 0 to 1).
bool outsideClipVolume(const std::array<glm::vec4, 8>& corners) {
  std::array<int, 6> beyond{};
  for (const glm::vec4& clip : corners) {
    beyond[0] += clip.x < -clip.w ? 1 : 0;
    beyond[1] += clip.x > clip.w ? 1 : 0;
    beyond[2] += clip.y < -clip.w ? 1 : 0;
    beyond[3] += clip.y > clip.w ? 1 : 0;
    beyond[4] += clip.z < 0.0f ? 1 : 0;
    beyond[5] += clip.z > clip.w ? 1 : 0;
  }
  return std::find(beyond.begin(), beyond.end(), 8) != beyond.end();
}

// Adds `count` instances from `first`, joined to the last range when they meet.
void appendRange(std::vector<InstanceRange>& ranges, uint32_t first, uint32_t count) {
  if (!ranges.empty() && ranges.back().first + ranges.back().count == first) {
    ranges.back().count += count;
  } else {
    ranges.push_back({first, count});
  }
}

} // namespace

std::vector<TreeCell> groupTreesIntoCells(std::vector<TreeInstance>& trees, int cellsPerSide, float radius,
                                          float bottom, float top) {
  const int cells = std::max(cellsPerSide, 1);
  const float cellSize = kWorldExtent / float(cells);
  auto cellOf = [&](const TreeInstance& tree) {
    const int column = std::clamp(int((tree.position.x + kWorldHalfExtent) / cellSize), 0, cells - 1);
    const int row = std::clamp(int((tree.position.z + kWorldHalfExtent) / cellSize), 0, cells - 1);
    return row * cells + column;
  };
  std::stable_sort(trees.begin(), trees.end(),
                   [&](const TreeInstance& a, const TreeInstance& b) { return cellOf(a) < cellOf(b); });
  std::vector<TreeCell> groups;
  int current = -1;
  for (uint32_t i = 0; i < trees.size(); ++i) {
    const TreeInstance& tree = trees[i];
    const glm::vec3 lo = tree.position + tree.scale * glm::vec3(-radius, bottom, -radius);
    const glm::vec3 hi = tree.position + tree.scale * glm::vec3(radius, top, radius);
    if (cellOf(tree) != current) {
      current = cellOf(tree);
      groups.push_back({.firstInstance = i, .instanceCount = 0, .lo = lo, .hi = hi});
    }
    TreeCell& cell = groups.back();
    ++cell.instanceCount;
    cell.lo = glm::min(cell.lo, lo);
    cell.hi = glm::max(cell.hi, hi);
  }
  return groups;
}

std::vector<InstanceRange> visibleTreeRanges(std::span<const TreeCell> cells, const glm::mat4& clipFromWorld) {
  // Nearest first: a tree drawn earlier hides the parts of those behind it
  // from shading. The depth of a cell's centre orders the cells; clip z
  // grows with the distance along the view (or the light) in perspective as
  // in orthographic volumes, also behind the eye, without a division.
  std::vector<std::pair<float, const TreeCell*>> visible;
  for (const TreeCell& cell : cells) {
    if (!outsideClipVolume(clipCorners(clipFromWorld, cell.lo, cell.hi))) {
      visible.emplace_back((clipFromWorld * glm::vec4(0.5f * (cell.lo + cell.hi), 1.0f)).z, &cell);
    }
  }
  std::stable_sort(visible.begin(), visible.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<InstanceRange> ranges;
  for (const auto& [depth, cell] : visible) {
    appendRange(ranges, cell->firstInstance, cell->instanceCount);
  }
  return ranges;
}

std::vector<InstanceRange> treesInShadowFootprint(std::span<const ShadowReceiverBox> boxes,
                                                  const glm::mat4& lightViewProjection,
                                                  const ShadowFootprint& footprint) {
  std::vector<InstanceRange> ranges;
  for (uint32_t i = 0; i < boxes.size(); ++i) {
    const ShadowReceiverBox& box = boxes[i];
    // Outside when all eight corners lie beyond the same side of the
    // cascade's box or the same line of its footprint.
    const std::array<glm::vec4, 8> corners = clipCorners(lightViewProjection, box.lo, box.hi);
    std::array<int, ShadowFootprint::kMaxEdges> beyondLine{};
    for (const glm::vec4& clip : corners) {
      const glm::vec2 xy = glm::vec2(clip) / clip.w;
      for (size_t e = 0; e < footprint.edges.size(); ++e) {
        const glm::vec4& line = footprint.edges[e];
        beyondLine[e] += line.x * xy.x + line.y * xy.y + line.z < 0.0f ? 1 : 0;
      }
    }
    if (!outsideClipVolume(corners) && std::find(beyondLine.begin(), beyondLine.end(), 8) == beyondLine.end()) {
      appendRange(ranges, i, 1);
    }
  }
  return ranges;
}

std::vector<InstanceRange> treesNearSight(std::span<const ShadowReceiverBox> boxes, const glm::vec3& eye,
                                          const glm::vec3& focus, float reach) {
  const glm::vec3 sight = focus - eye;
  const float length2 = std::max(glm::dot(sight, sight), 1e-8f);
  std::vector<InstanceRange> ranges;
  for (uint32_t i = 0; i < boxes.size(); ++i) {
    // Within reach of the box's bounding sphere: a little more than the box,
    // never less.
    const glm::vec3 centre = 0.5f * (boxes[i].lo + boxes[i].hi);
    const glm::vec3 onSight = eye + std::clamp(glm::dot(centre - eye, sight) / length2, 0.0f, 1.0f) * sight;
    if (glm::distance(onSight, centre) <= reach + 0.5f * glm::distance(boxes[i].lo, boxes[i].hi)) {
      appendRange(ranges, i, 1);
    }
  }
  return ranges;
}

Trees::Trees(GameObjectInfo info, std::vector<TreeInstance> trees, std::shared_ptr<rhi::VulkanContext> vulkanContext,
             const std::shared_ptr<rhi::Descriptor>& sceneDescriptor)
    : GameObject(std::move(info)), mContext(std::move(vulkanContext)), mInstances(std::move(trees)) {
  if (mInstances.empty()) {
    return;
  }
  loadModel();
  groupIntoCells();
  createTreeTexture();
  createInstanceBuffer();
  createPipelines(sceneDescriptor);
  createShadowPipeline(sceneDescriptor);
}

Trees::~Trees() {
  mInstances.clear();
  mInstanceBuffer.reset();
  mTexture = {};
  mShadowPipeline.reset();
  mFadedPipeline.reset();
  mTreePipeline.reset();
  mShadowMesh.reset();
  mTreeModel.reset();
  mContext.reset();
}

void Trees::loadModel() {
  auto model = std::make_unique<glTF>(kTreeModelPath, NodeFilter{});
  if (model->vertices.empty()) {
    spdlog::error("Tree glTF loaded no geometry from '{}'", kTreeModelPath);
    return;
  }
  model->init(mContext.get());
  // Flat shading gives every face its own corners (224 in the tree); the
  // shadow pass reads positions only and runs its vertex stage on the 52
  // distinct ones.
  mShadowMesh = std::make_unique<Geometry>(sharedCorners(*model, "Tree-ShadowMesh"));
  mShadowMesh->init(mContext.get());
  mTreeModel = std::move(model);
}

void Trees::groupIntoCells() {
  if (!mTreeModel) {
    return; // nothing is drawn without the model
  }
  // The model's bounds at scale 1, turned any way about Y.
  float radius = 0.0f;
  float bottom = 0.0f;
  float top = 0.0f;
  for (const Vertex& vertex : mTreeModel->vertices) {
    radius = std::max(radius, glm::length(glm::vec2(vertex.position.x, vertex.position.z)));
    bottom = std::min(bottom, vertex.position.y);
    top = std::max(top, vertex.position.y);
  }
  mCells = groupTreesIntoCells(mInstances, kCellsPerSide, radius, bottom, top);
  mReceiverBoxes.clear();
  for (const TreeInstance& tree : mInstances) {
    mReceiverBoxes.push_back({tree.position + tree.scale * glm::vec3(-radius, bottom, -radius),
                              tree.position + tree.scale * glm::vec3(radius, top, radius)});
  }
}

void Trees::collectShadowReceivers(std::vector<ShadowReceiverBox>& boxes) const {
  boxes.insert(boxes.end(), mReceiverBoxes.begin(), mReceiverBoxes.end());
}

void Trees::createTreeTexture() {
  auto file = TextureFile::read(kTreeTexturePath, 4, 8);
  if (!file) {
    fatal("Failed to load tree texture: {}", errorText(kTreeTexturePath));
  }
  spdlog::info("Tree texture loaded from disk: {}x{} ({} channels)", file->width, file->height, file->channels);
  mTexture = rhi::createTexture(*mContext, std::move(*file), {.name = "Tree-Texture"});
}

void Trees::createInstanceBuffer() {
  std::vector<glm::mat4> models;
  models.reserve(mInstances.size());
  for (const TreeInstance& tree : mInstances) {
    models.push_back(tree.model);
  }
  mInstanceBuffer = rhi::uploadBuffer(*mContext, std::as_bytes(std::span(models)),
                                     vk::BufferUsageFlagBits::eVertexBuffer, "Tree-InstanceBuffer");
}

void Trees::createPipelines(const std::shared_ptr<rhi::Descriptor>& sceneDescriptor) {
  for (const bool faded : {false, true}) {
    rhi::PipelineBuilder builder =
        meshPipeline(*mContext, {.name = faded ? "TreeFadedPipeline" : "TreePipeline",
                                 .vertexShader = "assets/shaders/tree.vert.glsl",
                                 .fragmentShader = "assets/shaders/phong.frag.glsl",
                                 .sceneDescriptor = sceneDescriptor,
                                 .pushConstantSize = sizeof(PhongPushConstants),
                                 .blend = faded ? rhi::kAlphaBlend : rhi::kOpaqueBlend});
    builder.addDescriptor(1, mTexture.descriptor)
        .addVertexBinding(1, instanceMatrixLayout())
        // The trunk and the cones of the crown are closed, so their back faces
        // are always hidden; shading them anyway cost the rasterizer about a
        // tenth of the frame.
        .configure([](rhi::GraphicsPipelineState& state) { state.rasterization.cullMode = vk::CullModeFlagBits::eBack; });
    (faded ? mFadedPipeline : mTreePipeline) = builder.build(mContext->getDevice());
  }
}

void Trees::createShadowPipeline(const std::shared_ptr<rhi::Descriptor>& sceneDescriptor) {
  rhi::PipelineBuilder builder;
  builder.addDescriptor(0, sceneDescriptor)
      .addPushConstantRange({.stageFlags = vk::ShaderStageFlagBits::eVertex, .offset = 0, .size = sizeof(glm::mat4)})
      .addVertexBinding(0, vertexLayout())
      .addVertexBinding(1, instanceMatrixLayout())
      .addShader({.filePath = "assets/shaders/tree_shadow.vert.glsl", .stage = vk::ShaderStageFlagBits::eVertex})
      .setDepthFormat(kSceneDepthFormat)
      .configure([](rhi::GraphicsPipelineState& state) {
        state.rasterization.cullMode = vk::CullModeFlagBits::eBack;
        applyShadowBias(state);
      })
      .setName("TreeShadowPipeline");
  mShadowPipeline = builder.build(mContext->getDevice());
}

std::vector<InstanceRange> Trees::rangesIn(const glm::mat4* clipFromWorld) const {
  return clipFromWorld != nullptr ? visibleTreeRanges(mCells, *clipFromWorld)
                                  : std::vector<InstanceRange>{{0, uint32_t(mInstances.size())}};
}

void Trees::drawInstances(const rhi::Frame& frame, const Geometry& mesh, std::span<const InstanceRange> ranges) const {
  if (ranges.empty()) {
    return;
  }
  const vk::CommandBuffer cmd = frame.commandBuffer;
  const vk::Buffer buffers[2] = {mesh.vertexBuffer->getHandle(), mInstanceBuffer->getHandle()};
  const vk::DeviceSize offsets[2] = {0, 0};
  cmd.bindVertexBuffers(0, 2, buffers, offsets);
  cmd.bindIndexBuffer(mesh.indexBuffer->getHandle(), 0, vk::IndexType::eUint32);
  for (const InstanceRange& range : ranges) {
    cmd.drawIndexed(static_cast<uint32_t>(mesh.indices.size()), range.count, 0, 0, range.first);
  }
}

PhongPushConstants Trees::pushBlock(ViewFadePart part) const {
  // The model matrix is the identity: each instance brings its own.
  PhongPushConstants push{.model = glm::mat4(1.0f), .colour = kColour, .lighting = kLighting, .unlit = 0, .textured = 1};
  if (mViewFocusProvider && mEyeProvider) {
    push.viewFade = glm::vec4(mViewFocusProvider(), kViewFadeRadius);
    push.viewFadePart = static_cast<int32_t>(part);
  }
  return push;
}

void Trees::render(const rhi::Frame& frame) {
  if (!mTreePipeline || !mTreeModel || mInstances.empty()) {
    return;
  }
  const PhongPushConstants push = pushBlock(ViewFadePart::Unfaded);
  mTreePipeline->bind(frame, frame.commandBuffer);
  mTreePipeline->pushConstants(&push, frame.commandBuffer);
  if (mViewProjectionProvider) {
    const glm::mat4 view = mViewProjectionProvider();
    drawInstances(frame, *mTreeModel, rangesIn(&view));
  } else {
    drawInstances(frame, *mTreeModel, rangesIn(nullptr));
  }
}

void Trees::renderFaded(const rhi::Frame& frame) {
  if (!mFadedPipeline || !mTreeModel || mInstances.empty() || !mViewFocusProvider || !mEyeProvider ||
      mReceiverBoxes.size() != mInstances.size()) {
    return;
  }
  const PhongPushConstants push = pushBlock(ViewFadePart::Faded);
  // The fade reaches 1.5 radii off the line of sight (view_fade.glsl) and
  // the near fade's 1.5 m round the eye lies within that.
  const std::vector<InstanceRange> ranges =
      treesNearSight(mReceiverBoxes, mEyeProvider(), glm::vec3(push.viewFade), 1.5f * kViewFadeRadius);
  if (ranges.empty()) {
    return;
  }
  mFadedPipeline->bind(frame, frame.commandBuffer);
  mFadedPipeline->pushConstants(&push, frame.commandBuffer);
  drawInstances(frame, *mTreeModel, ranges);
}

void Trees::renderShadow(const rhi::Frame& frame, rhi::Pipeline&, const glm::mat4& lightViewProjection) {
  // The shadow map's own pipeline has no instance binding; the trees bring theirs.
  if (!mShadowPipeline || !mTreeModel || mInstances.empty()) {
    return;
  }
  mShadowPipeline->bind(frame, frame.commandBuffer);
  mShadowPipeline->pushConstants(&lightViewProjection, frame.commandBuffer);
  // The cascade's box reaches far towards the sun, so trees outside the view
  // that shade into it are kept; of those, only the ones whose shadow falls
  // where the view reads the cascade are drawn.
  const ShadowFootprint* footprint =
      mShadowFootprintProvider ? mShadowFootprintProvider(lightViewProjection) : nullptr;
  drawInstances(frame, *mShadowMesh,
                footprint != nullptr && mReceiverBoxes.size() == mInstances.size()
                    ? treesInShadowFootprint(mReceiverBoxes, lightViewProjection, *footprint)
                    : rangesIn(&lightViewProjection));
}

void Trees::collectDebugDraws(std::vector<DebugDraw>& draws) {
  if (!mTreeModel) {
    return;
  }
  for (const TreeInstance& tree : mInstances) {
    draws.push_back({tree.model, mTreeModel.get()});
  }
}

} // namespace tarvik
