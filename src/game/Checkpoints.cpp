/*
 * Finds the course's checkpoints in the prop map, tracks which have been collected, and draws the
 * next one as a beam with a spinning star. The constructor reads the positions, sets them on the
 * ground and then builds the meshes and pipelines. mCollectedCount ties the rest together: it is
 * both the number collected and the index of the next checkpoint. update advances it and turns
 * that checkpoint's star, and render draws from the same index. Once it equals the number of
 * checkpoints, nothing more is drawn.
 */
#include "game/Checkpoints.hpp"

#include <algorithm>

#include <cmath>
#include <map>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec4.hpp>

#include "base/Log.hpp"
#include "game/GroundHeights.hpp"
#include "rhi/Pipeline.hpp"
#include "rhi/PipelineBuilder.hpp"
#include "rhi/TextureFile.hpp"
#include "rhi/VulkanContext.hpp"
#include "scene/GLTF.hpp"
#include "scene/Geometry.hpp"
#include "scene/MeshPipeline.hpp"

using namespace ovra;

namespace {
constexpr uint8_t kCheckpointRed = 255;
constexpr uint8_t kCheckpointGreen = 0;
constexpr const char* kStarPath = "assets/models/star/scene.gltf";

constexpr uint32_t kCylinderSegments = 48;
// Distance from the vehicle at which the extra spin has faded to nothing.
constexpr float kSpinRadius = 80.0f;
constexpr float kSlowSpin = 1.0f;  // radians per second far from the vehicle
constexpr float kExtraSpin = 9.0f; // added at the vehicle

// Applied to a tube of radius 1 and height 1, so the beam is 4 wide in radius and 400 tall.
constexpr glm::vec3 kBeamScale{4.0f, 400.0f, 4.0f};
constexpr glm::vec4 kBeamColour{1.0f, 0.85f, 0.2f, 0.25f};
constexpr glm::vec3 kStarOffset{0.0f, 4.0f, 0.0f};
constexpr float kStarScale = 3.0f;
constexpr glm::vec3 kStarColour{1.0f, 0.93f, 0.25f};


/// Both pipelines' push block: the model matrix and a colour; the star's
/// colour carries its spin angle in w.
struct CheckpointPush {
  glm::mat4 model;
  glm::vec4 colour;
};
// A 64-byte matrix and a 16-byte vector. Both pipelines are given this size for their push
// constants, so a change to the struct has to be matched in the shaders.
static_assert(sizeof(CheckpointPush) == 80);
} // namespace

// Expects three bytes per pixel, row by row, covering width x height pixels. Pixels with red 255
// and green 0 mark checkpoints, and those with the same blue value form one checkpoint wherever
// they lie.
std::vector<Checkpoint> findCheckpoints(std::span<const uint8_t> rgb, int width, int height) {
  struct Group {
    double columnSum = 0.0;
    double rowSum = 0.0;
    uint64_t count = 0;
  };
  // Ordered by blue value, which is the course order.
  std::map<int32_t, Group> groups;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      // Widened before multiplying, so that a large map does not overflow int.
      const size_t at = 3 * (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column));
      if (rgb[at] == kCheckpointRed && rgb[at + 1] == kCheckpointGreen) {
        // The first pixel of a blue value creates its group with zero sums.
        Group& group = groups[rgb[at + 2]];
        group.columnSum += column;
        group.rowSum += row;
        ++group.count;
      }
    }
  }
  std::vector<Checkpoint> checkpoints;
  checkpoints.reserve(groups.size());
  for (const auto& [order, group] : groups) {
    const auto count = static_cast<double>(group.count);
    // The checkpoint stands at the mean of its pixels, which may fall between two: columns 10 and
    // 11 give 10.5, and on a map 311 pixels wide that is x = -155 + 310 * 10.5 / 310 = -144.5. The
    // height stays 0 until placeOnGround sets it.
    checkpoints.push_back({order, mapPixelToWorld(static_cast<float>(group.columnSum / count),
                                                  static_cast<float>(group.rowSum / count), width, height)});
  }
  return checkpoints;
}

void placeOnGround(std::vector<Checkpoint>& checkpoints, const GroundHeights& ground) {
  for (Checkpoint& checkpoint : checkpoints) {
    checkpoint.position.y = ground.heightAt(checkpoint.position.x, checkpoint.position.z);
  }
}

// Returns the new count, at most one higher per call. Only the next checkpoint is tested, so
// driving through a later one first does not collect it.
uint64_t collectNext(const std::vector<Checkpoint>& checkpoints, uint64_t collected, const glm::vec3& vehicle) {
  // Also keeps the index below in range once the course is finished or when there are no
  // checkpoints.
  if (collected >= checkpoints.size()) {
    return collected;
  }
  const glm::vec3 offset = vehicle - checkpoints[collected].position;
  // Height counts in the distance as well, and squares are compared to save the root; a vehicle
  // exactly on the radius collects.
  const float distanceSquared = glm::dot(offset, offset);
  constexpr float kRadiusSquared = Checkpoints::kCollectionRadius * Checkpoints::kCollectionRadius;
  return distanceSquared <= kRadiusSquared ? collected + 1 : collected;
}

// Radians per second, easing smoothly from 10 at the checkpoint to 1 at kSpinRadius. At a distance
// of 40, t is 0.5 and g is 1 - 0.25 * 2 = 0.5, giving 1 + 9 * 0.5 = 5.5.
float spinRate(float distanceSquared) {
  float g = 1.0f;
  if (distanceSquared > 0.0f) {
    const float distance = std::sqrt(distanceSquared);
    // The curve holds only up to t = 1; beyond that it would rise again, reaching g = 1 at t =
    // 1.5.
    if (distance >= kSpinRadius) {
      g = 0.0f;
    } else {
      const float t = distance / kSpinRadius;
      g = 1.0f - t * t * (3.0f - 2.0f * t);
    }
  }
  return kSlowSpin + kExtraSpin * g;
}

// An open tube without caps, standing on y = 0. Each segment adds a bottom vertex at an even index
// and the top one right after it, which the index loop relies on.
Geometry makeCheckpointCylinder() {
  Geometry tube("CheckpointCylinder");
  tube.vertices.reserve(2 * kCylinderSegments);
  tube.indices.reserve(6 * kCylinderSegments);
  for (uint32_t i = 0; i < kCylinderSegments; ++i) {
    const float a = float(i) / float(kCylinderSegments);
    const float angle = 2.0f * std::numbers::pi_v<float> * a;
    const glm::vec3 rim{std::cos(angle), 0.0f, std::sin(angle)};
    // On a circle of radius 1 the rim point is also the outward unit direction, so it serves for
    // both.
    tube.vertices.push_back({rim, rim, {a, 0.0f}});
    tube.vertices.push_back({rim + glm::vec3(0.0f, 1.0f, 0.0f), rim, {a, 1.0f}});
  }
  for (uint32_t i = 0; i < kCylinderSegments; ++i) {
    const uint32_t j = 2 * i;
    // The last segment joins back to the first vertices: for i = 47, j is 94 and k is 0.
    const uint32_t k = i + 1 == kCylinderSegments ? 0 : 2 * i + 2;
    tube.indices.insert(tube.indices.end(), {j, k, k + 1, j, k + 1, j + 1});
  }
  return tube;
}

Checkpoints::Checkpoints(GameObjectInfo info, std::shared_ptr<rhi::VulkanContext> vulkanContext,
                         const std::shared_ptr<rhi::Descriptor>& sceneDescriptor, const rhi::TextureFile& propMap,
                         const GroundHeights& ground)
    : GameObject(std::move(info)), mContext(std::move(vulkanContext)) {
  // The order matters: the heights are sampled at the positions read here, and there is one spin
  // angle for each checkpoint found.
  readPropMap(propMap);
  sampleHeights(ground);
  mSpinAngles.assign(mCheckpoints.size(), 0.0f);
  mCollectedCount = 0;
  createCylinder();
  createCylinderPipeline(sceneDescriptor);
  loadStar();
  createStarPipeline(sceneDescriptor);
}

Checkpoints::~Checkpoints() {
  // The pipelines and meshes are released before this object's share of the context they were
  // built with.
  mStarPipeline.reset();
  mStar.reset();
  mCylinderPipeline.reset();
  mCylinder.reset();
  mContext.reset();
}

void Checkpoints::readPropMap(const rhi::TextureFile& file) {
  // A view of the file's pixels, not a copy; it is used only within this call.
  const std::span<const uint8_t> rgb(static_cast<const uint8_t*>(file.pixels.get()), file.byteSize());
  mCheckpoints = findCheckpoints(rgb, file.width, file.height);
  // An empty course is only warned about: update then returns at once and render draws nothing.
  if (mCheckpoints.empty()) {
    spdlog::warn("props.png contained no checkpoint pixels (R=255, G=0)");
  }
}

void Checkpoints::sampleHeights(const GroundHeights& ground) { placeOnGround(mCheckpoints, ground); }

void Checkpoints::createCylinder() {
  mCylinder = std::make_unique<Geometry>(makeCheckpointCylinder());
  mCylinder->init(mContext.get());
}

void Checkpoints::createCylinderPipeline(const std::shared_ptr<rhi::Descriptor>& sceneDescriptor) {
  rhi::PipelineBuilder builder = meshPipeline(*mContext, {.name = "CheckpointPipeline",
                                                        .vertexShader = "assets/shaders/checkpoint.vert.glsl",
                                                        .fragmentShader = "assets/shaders/checkpoint.frag.glsl",
                                                        .sceneDescriptor = sceneDescriptor,
                                                        .pushConstantSize = sizeof(CheckpointPush),
                                                        .blend = rhi::kAlphaBlend});
  builder.configure([](rhi::GraphicsPipelineState& state) {
        // Both walls of the tube show, and the beam never hides what is drawn after it.
        state.rasterization.cullMode = vk::CullModeFlagBits::eNone;
        state.depthStencil.depthWriteEnable = VK_FALSE;
      });
  mCylinderPipeline = builder.build(mContext->getDevice());
}

void Checkpoints::loadStar() {
  auto model = std::make_unique<glTF>(kStarPath, NodeFilter{});
  // mStar stays null without geometry, and render then leaves out the star while the beam and the
  // collecting go on.
  if (model->vertices.empty()) {
    spdlog::error("Star glTF loaded no geometry from '{}'", kStarPath);
    return;
  }
  model->init(mContext.get());
  mStar = std::move(model);
}

void Checkpoints::createStarPipeline(const std::shared_ptr<rhi::Descriptor>& sceneDescriptor) {
  rhi::PipelineBuilder builder = meshPipeline(*mContext, {.name = "StarPipeline",
                                                        .vertexShader = "assets/shaders/star.vert.glsl",
                                                        .fragmentShader = "assets/shaders/star.frag.glsl",
                                                        .sceneDescriptor = sceneDescriptor,
                                                        .pushConstantSize = sizeof(CheckpointPush)});
  builder.configure([](rhi::GraphicsPipelineState& state) { state.rasterization.cullMode = vk::CullModeFlagBits::eNone; });
  mStarPipeline = builder.build(mContext->getDevice());
}

void Checkpoints::update(float dt, const rhi::Frame&) {
  if (mCheckpoints.empty()) {
    return;
  }
  // Without a provider the vehicle counts as standing at the origin.
  const glm::vec3 vehicle = mVehiclePositionProvider ? mVehiclePositionProvider() : glm::vec3(0.0f);
  const uint64_t before = mCollectedCount;
  mCollectedCount = collectNext(mCheckpoints, mCollectedCount, vehicle);
  // Comparing with the count from before logs this once, on the update that collects the last
  // checkpoint, and not on each one after.
  if (mCollectedCount != before && mCollectedCount == mCheckpoints.size()) {
    spdlog::info("All checkpoints collected!");
  }
  // Tested after collecting, as the count may just have reached the end. If it moved on, the
  // distance below is already to the new checkpoint.
  if (mCollectedCount < mCheckpoints.size()) {
    const glm::vec3 offset = vehicle - mCheckpoints[mCollectedCount].position;
    mSpinAngles[mCollectedCount] += spinRate(glm::dot(offset, offset)) * dt;
  }
}

// Needs a checkpoint still to collect, since it indexes with mCollectedCount; render and
// collectDebugDraws check that before calling. The same holds for starMatrix.
glm::mat4 Checkpoints::beamMatrix() const {
  return glm::scale(glm::translate(glm::mat4(1.0f), mCheckpoints[mCollectedCount].position), kBeamScale);
}

glm::mat4 Checkpoints::starMatrix() const {
  // The offset belongs to the translation, so kStarScale does not enlarge it: the star's origin is
  // 4 above the checkpoint.
  return glm::scale(glm::translate(glm::mat4(1.0f), mCheckpoints[mCollectedCount].position + kStarOffset),
                    glm::vec3(kStarScale));
}

void Checkpoints::render(const rhi::Frame& frame) {
  if (mCollectedCount >= mCheckpoints.size()) {
    return;
  }
  const vk::CommandBuffer cmd = frame.commandBuffer;
  if (mCylinderPipeline && mCylinder) {
    const CheckpointPush push{beamMatrix(), kBeamColour};
    mCylinderPipeline->bind(frame, cmd);
    mCylinderPipeline->pushConstants(&push, cmd);
    mCylinder->draw(frame);
  }
  if (mStarPipeline && mStar) {
    // The spin is not part of starMatrix; the shader receives the angle beside the colour.
    const CheckpointPush push{starMatrix(), glm::vec4(kStarColour, mSpinAngles[mCollectedCount])};
    mStarPipeline->bind(frame, cmd);
    mStarPipeline->pushConstants(&push, cmd);
    mStar->draw(frame);
  }
}

// Uses the same matrices as render, so the debug shapes lie where the beam and star are, though
// without the star's spin.
void Checkpoints::collectDebugDraws(std::vector<DebugDraw>& draws) {
  if (mCollectedCount >= mCheckpoints.size()) {
    return;
  }
  draws.push_back({beamMatrix(), mCylinder.get()});
  draws.push_back({starMatrix(), mStar.get()});
}

// Makes the first checkpoint the next one again. Positions, meshes and pipelines do not depend on
// progress and are kept.
void Checkpoints::restart() {
  mCollectedCount = 0;
  std::fill(mSpinAngles.begin(), mSpinAngles.end(), 0.0f);
}
