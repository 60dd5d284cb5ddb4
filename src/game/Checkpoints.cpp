#include "game/Checkpoints.hpp"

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

using namespace ovra;

namespace {
constexpr uint8_t kCheckpointRed = 255;
constexpr uint8_t kCheckpointGreen = 0;
constexpr const char* kStarPath = "assets/models/star/scene.gltf";

constexpr uint32_t kCylinderSegments = 48;
constexpr float kSpinRadius = 80.0f;
constexpr float kSlowSpin = 1.0f;  // radians per second far from the vehicle
constexpr float kExtraSpin = 9.0f; // added at the vehicle

constexpr glm::vec3 kBeamScale{4.0f, 400.0f, 4.0f};
constexpr glm::vec4 kBeamColour{1.0f, 0.85f, 0.2f, 0.25f};
constexpr glm::vec3 kStarOffset{0.0f, 4.0f, 0.0f};
constexpr float kStarScale = 3.0f;
constexpr glm::vec3 kStarColour{1.0f, 0.93f, 0.25f};

constexpr vk::Format kColorFormat = vk::Format::eB8G8R8A8Unorm;
constexpr vk::Format kDepthFormat = vk::Format::eD32Sfloat;

/// Both pipelines' push block: the model matrix and a colour; the star's
/// colour carries its spin angle in w.
struct CheckpointPush {
  glm::mat4 model;
  glm::vec4 colour;
};
static_assert(sizeof(CheckpointPush) == 80);
constexpr vk::PushConstantRange kPushRange{
    .stageFlags = vk::ShaderStageFlagBits::eVertex | vk::ShaderStageFlagBits::eFragment,
    .offset = 0,
    .size = sizeof(CheckpointPush)};
} // namespace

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
      const size_t at = 3 * (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column));
      if (rgb[at] == kCheckpointRed && rgb[at + 1] == kCheckpointGreen) {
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

uint64_t collectNext(const std::vector<Checkpoint>& checkpoints, uint64_t collected, const glm::vec3& vehicle) {
  if (collected >= checkpoints.size()) {
    return collected;
  }
  const glm::vec3 offset = vehicle - checkpoints[collected].position;
  const float distanceSquared = glm::dot(offset, offset);
  constexpr float kRadiusSquared = Checkpoints::kCollectionRadius * Checkpoints::kCollectionRadius;
  return distanceSquared <= kRadiusSquared ? collected + 1 : collected;
}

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
  for (uint32_t i = 0; i < kCylinderSegments; ++i) {
    const float a = float(i) / float(kCylinderSegments);
    const float angle = 2.0f * std::numbers::pi_v<float> * a;
    const glm::vec3 rim{std::cos(angle), 0.0f, std::sin(angle)};
    tube.vertices.push_back({rim, rim, {a, 0.0f}});
    tube.vertices.push_back({rim + glm::vec3(0.0f, 1.0f, 0.0f), rim, {a, 1.0f}});
  }
  for (uint32_t i = 0; i < kCylinderSegments; ++i) {
    const uint32_t j = 2 * i;
    const uint32_t k = i + 1 == kCylinderSegments ? 0 : 2 * i + 2;
    tube.indices.insert(tube.indices.end(), {j, k, k + 1, j, k + 1, j + 1});
  }
  return tube;
}

Checkpoints::Checkpoints(GameObjectInfo info, std::shared_ptr<rhi::VulkanContext> vulkanContext,
                         const std::shared_ptr<rhi::Descriptor>& sceneDescriptor, const rhi::TextureFile& propMap,
                         const GroundHeights& ground)
    : GameObject(std::move(info)), context(std::move(vulkanContext)) {
  readPropMap(propMap);
  sampleHeights(ground);
  spinAngles.assign(checkpoints.size(), 0.0f);
  collectedCount = 0;
  createCylinder();
  createCylinderPipeline(sceneDescriptor);
  loadStar();
  createStarPipeline(sceneDescriptor);
}

Checkpoints::~Checkpoints() {
  starPipeline.reset();
  star.reset();
  cylinderPipeline.reset();
  cylinder.reset();
  context.reset();
}

void Checkpoints::readPropMap(const rhi::TextureFile& file) {
  const std::span<const uint8_t> rgb(static_cast<const uint8_t*>(file.pixels.get()), file.byteSize());
  checkpoints = findCheckpoints(rgb, file.width, file.height);
  if (checkpoints.empty()) {
    spdlog::warn("props.png contained no checkpoint pixels (R=255, G=0)");
  }
}

void Checkpoints::sampleHeights(const GroundHeights& ground) { placeOnGround(checkpoints, ground); }

void Checkpoints::createCylinder() {
  cylinder = std::make_unique<Geometry>(makeCheckpointCylinder());
  cylinder->init(context.get());
}

void Checkpoints::createCylinderPipeline(const std::shared_ptr<rhi::Descriptor>& sceneDescriptor) {
  rhi::PipelineBuilder builder;
  builder.addDescriptor(0, sceneDescriptor)
      .addPushConstantRange(kPushRange)
      .addVertexBinding<Vertex>(0)
      .addShader({.filePath = "assets/shaders/checkpoint.vert.glsl", .stage = vk::ShaderStageFlagBits::eVertex})
      .addShader({.filePath = "assets/shaders/checkpoint.frag.glsl", .stage = vk::ShaderStageFlagBits::eFragment})
      .addColorAttachment(kColorFormat, rhi::kAlphaBlend)
      .setDepthFormat(kDepthFormat)
      .configure([](rhi::GraphicsPipelineState& state) {
        // Both walls of the tube show, and the beam never hides what is drawn after it.
        state.rasterization.cullMode = vk::CullModeFlagBits::eNone;
        state.depthStencil.depthWriteEnable = VK_FALSE;
      })
      .setName("CheckpointPipeline");
  cylinderPipeline = builder.build(context->getDevice());
}

void Checkpoints::loadStar() {
  auto model = std::make_unique<glTF>(kStarPath, NodeFilter{});
  if (model->vertices.empty()) {
    spdlog::error("Star glTF loaded no geometry from '{}'", kStarPath);
    return;
  }
  model->init(context.get());
  star = std::move(model);
}

void Checkpoints::createStarPipeline(const std::shared_ptr<rhi::Descriptor>& sceneDescriptor) {
  rhi::PipelineBuilder builder;
  builder.addDescriptor(0, sceneDescriptor)
      .addPushConstantRange(kPushRange)
      .addVertexBinding<Vertex>(0)
      .addShader({.filePath = "assets/shaders/star.vert.glsl", .stage = vk::ShaderStageFlagBits::eVertex})
      .addShader({.filePath = "assets/shaders/star.frag.glsl", .stage = vk::ShaderStageFlagBits::eFragment})
      .addColorAttachment(kColorFormat, rhi::kOpaqueBlend)
      .setDepthFormat(kDepthFormat)
      .configure([](rhi::GraphicsPipelineState& state) { state.rasterization.cullMode = vk::CullModeFlagBits::eNone; })
      .setName("StarPipeline");
  starPipeline = builder.build(context->getDevice());
}

void Checkpoints::update(float dt, const rhi::Frame&) {
  if (checkpoints.empty()) {
    return;
  }
  const glm::vec3 vehicle = vehiclePositionProvider ? vehiclePositionProvider() : glm::vec3(0.0f);
  const uint64_t before = collectedCount;
  collectedCount = collectNext(checkpoints, collectedCount, vehicle);
  if (collectedCount != before && collectedCount == checkpoints.size()) {
    spdlog::info("All checkpoints collected!");
  }
  if (collectedCount < checkpoints.size()) {
    const glm::vec3 offset = vehicle - checkpoints[collectedCount].position;
    spinAngles[collectedCount] += spinRate(glm::dot(offset, offset)) * dt;
  }
}

glm::mat4 Checkpoints::beamMatrix() const {
  return glm::scale(glm::translate(glm::mat4(1.0f), checkpoints[collectedCount].position), kBeamScale);
}

glm::mat4 Checkpoints::starMatrix() const {
  return glm::scale(glm::translate(glm::mat4(1.0f), checkpoints[collectedCount].position + kStarOffset),
                    glm::vec3(kStarScale));
}

void Checkpoints::render(const rhi::Frame& frame) {
  if (collectedCount >= checkpoints.size()) {
    return;
  }
  const vk::CommandBuffer cmd = frame.commandBuffer;
  if (cylinderPipeline && cylinder) {
    const CheckpointPush push{beamMatrix(), kBeamColour};
    cylinderPipeline->bind(frame, cmd);
    cylinderPipeline->pushConstants(&push, cmd);
    cylinder->draw(frame);
  }
  if (starPipeline && star) {
    const CheckpointPush push{starMatrix(), glm::vec4(kStarColour, spinAngles[collectedCount])};
    starPipeline->bind(frame, cmd);
    starPipeline->pushConstants(&push, cmd);
    star->draw(frame);
  }
}

void Checkpoints::collectDebugDraws(std::vector<DebugDraw>& draws) {
  if (collectedCount >= checkpoints.size()) {
    return;
  }
  draws.push_back({beamMatrix(), cylinder.get()});
  draws.push_back({starMatrix(), star.get()});
}
