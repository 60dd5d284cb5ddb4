/*
 * Draws the checkpoint whose index equals the simulation's collected count, so no separate
 * "current" state is kept here. The constructor builds the beam's tube and loads the star, each
 * with its own pipeline. Each update then advances only the current star's angle, and render reads
 * that angle back and hands it to the star's shader in the push block. Once the count reaches the
 * total there is no current checkpoint, and everything that indexes by the count must check for
 * that first.
 */
#include "game/world/Checkpoints.hpp"

#include <algorithm>

#include <cmath>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec4.hpp>

#include "base/Log.hpp"
#include "game/car/VehiclePhysics.hpp"
#include "game/race/RaceSim.hpp"
#include "rhi/Pipeline.hpp"
#include "rhi/PipelineBuilder.hpp"
#include "image/TextureFile.hpp"
#include "rhi/VulkanContext.hpp"
#include "scene/GLTF.hpp"
#include "scene/Geometry.hpp"
#include "scene/MeshPipeline.hpp"

using namespace ovra;

namespace tarvik {

namespace {
constexpr const char* kStarPath = "assets/models/star/scene.gltf";

constexpr uint32_t kCylinderSegments = 48;
// Distance in metres at which the extra spin has faded to nothing.
constexpr float kSpinRadius = 80.0f;
constexpr float kSlowSpin = 1.0f;  // radians per second far from the vehicle
constexpr float kExtraSpin = 9.0f; // added at the vehicle

// Applied to a tube of radius 1 and height 1, so the beam is 4 in radius and 400 tall.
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
// 64 bytes of matrix and 16 of colour with no padding. Both pipelines declare this size for their
// push constants, so the shaders' blocks must change together with the struct.
static_assert(sizeof(CheckpointPush) == 80);
} // namespace

// Blends with an inverted smoothstep, which is flat at both ends, so the rate changes without a
// jump at the vehicle or at the radius. At 40 m, t is 0.5 and g is 1 - 0.25 * 2 = 0.5, giving 1 +
// 9 * 0.5 = 5.5 radians per second. A distance of zero keeps g at 1 and gives the full 10.
float spinRate(float distanceSquared) {
  float g = 1.0f;
  if (distanceSquared > 0.0f) {
    const float distance = std::sqrt(distanceSquared);
    if (distance >= kSpinRadius) {
      g = 0.0f;
    } else {
      const float t = distance / kSpinRadius;
      g = 1.0f - t * t * (3.0f - 2.0f * t);
    }
  }
  return kSlowSpin + kExtraSpin * g;
}

Geometry makeCheckpointCylinder() {
  Geometry tube("CheckpointCylinder");
  tube.vertices.reserve(2 * kCylinderSegments);
  tube.indices.reserve(6 * kCylinderSegments);
  // Each step adds a bottom and a top vertex, so segment i has its bottom at index 2i and its top
  // at 2i + 1. The index loop below depends on this pairing.
  for (uint32_t i = 0; i < kCylinderSegments; ++i) {
    const float a = float(i) / float(kCylinderSegments);
    const float angle = 2.0f * std::numbers::pi_v<float> * a;
    const glm::vec3 rim{std::cos(angle), 0.0f, std::sin(angle)};
    tube.vertices.push_back({rim, rim, {a, 0.0f}});
    tube.vertices.push_back({rim + glm::vec3(0.0f, 1.0f, 0.0f), rim, {a, 1.0f}});
  }
  for (uint32_t i = 0; i < kCylinderSegments; ++i) {
    const uint32_t j = 2 * i;
    // The last segment closes the ring by joining back to the first pair: for i = 47, j is 94 and
    // k is 0, giving the triangles 94, 0, 1 and 94, 1, 95.
    const uint32_t k = i + 1 == kCylinderSegments ? 0 : 2 * i + 2;
    tube.indices.insert(tube.indices.end(), {j, k, k + 1, j, k + 1, j + 1});
  }
  return tube;
}

Checkpoints::Checkpoints(GameObjectInfo info, const RaceSim& sim, std::shared_ptr<rhi::VulkanContext> vulkanContext,
                         const std::shared_ptr<rhi::Descriptor>& sceneDescriptor)
    : GameObject(std::move(info)), mContext(std::move(vulkanContext)), mSim(sim) {
  // Not fatal: with no checkpoints the count of 0 already equals the total, so nothing is drawn.
  if (mSim.getCheckpoints().empty()) {
    spdlog::warn("props.png contained no checkpoint pixels (R=255, G=0)");
  }
  // One angle per checkpoint, indexed by the collected count in update and render.
  mSpinAngles.assign(mSim.getCheckpointCount(), 0.0f);
  createCylinder();
  createCylinderPipeline(sceneDescriptor);
  loadStar();
  createStarPipeline(sceneDescriptor);
}

// The context is released last, since the pipelines and the geometry were made with it.
Checkpoints::~Checkpoints() {
  mStarPipeline.reset();
  mStar.reset();
  mCylinderPipeline.reset();
  mCylinder.reset();
  mContext.reset();
}

uint64_t Checkpoints::getCheckpointCount() const { return mSim.getCheckpointCount(); }
uint64_t Checkpoints::getCollectedCount() const { return mSim.getCollectedCount(); }
const std::vector<Checkpoint>& Checkpoints::getCheckpoints() const { return mSim.getCheckpoints(); }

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

// On failure mStar stays null and render leaves the star out, while the beam is still drawn.
void Checkpoints::loadStar() {
  auto model = std::make_unique<glTF>(kStarPath, NodeFilter{});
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

// The stars' spin is only drawn, so it follows the frame time; a restart
// (the count falling) starts every star from rest again.
void Checkpoints::update(float dt, const rhi::Frame&) {
  const std::vector<Checkpoint>& checkpoints = mSim.getCheckpoints();
  const uint64_t collected = mSim.getCollectedCount();
  // A count lower than the last one seen means a restart, for example from 3 to 0. Angles of stars
  // already collected would otherwise carry over into the new run.
  if (collected < mSpunFor) {
    std::fill(mSpinAngles.begin(), mSpinAngles.end(), 0.0f);
  }
  mSpunFor = collected;
  // When all are collected the count equals the size and would index past the end.
  if (collected < checkpoints.size()) {
    // The squared length is enough here, as spinRate takes the root itself and only when it needs
    // it.
    const glm::vec3 offset = mSim.getCar().chassisPosition() - checkpoints[collected].position;
    mSpinAngles[collected] += spinRate(glm::dot(offset, offset)) * dt;
  }
}

// The scale acts before the translation, so the tube's base stays at the checkpoint's position and
// the beam grows upwards from there. Call it only while a checkpoint is left, because the count is
// used as an index unchecked.
glm::mat4 Checkpoints::beamMatrix() const {
  return glm::scale(glm::translate(glm::mat4(1.0f), getCheckpoints()[getCollectedCount()].position), kBeamScale);
}

// The offset is added to the position, outside the scale, so the star is raised by 4 and not by 4
// * 3. The spin is not in this matrix; it travels in the push colour's w. The same precondition
// holds as for beamMatrix.
glm::mat4 Checkpoints::starMatrix() const {
  return glm::scale(glm::translate(glm::mat4(1.0f), getCheckpoints()[getCollectedCount()].position + kStarOffset),
                    glm::vec3(kStarScale));
}

void Checkpoints::render(const rhi::Frame& frame) {
  // Guards the unchecked indexing in both matrices and in the spin angles below.
  if (getCollectedCount() >= getCheckpointCount()) {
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
    const CheckpointPush push{starMatrix(), glm::vec4(kStarColour, mSpinAngles[getCollectedCount()])};
    mStarPipeline->bind(frame, cmd);
    mStarPipeline->pushConstants(&push, cmd);
    mStar->draw(frame);
  }
}

void Checkpoints::collectDebugDraws(std::vector<DebugDraw>& draws) {
  // Needed for the same reason as in render, since both matrices index by the count.
  if (getCollectedCount() >= getCheckpointCount()) {
    return;
  }
  draws.push_back({beamMatrix(), mCylinder.get()});
  draws.push_back({starMatrix(), mStar.get()});
}

} // namespace tarvik
