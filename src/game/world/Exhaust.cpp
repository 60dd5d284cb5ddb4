/*
 * Turns the throttle state into drawn puffs in two steps per frame. The update passes the particle
 * pool an emitter at the car, or none when the throttle is up, and render gathers the pool's
 * matrices, copies them to the instance buffer and draws one cube per matrix. Buffer, cube and
 * pipeline are made once in the constructor, with the buffer sized for a full pool so it never has
 * to grow.
 */
#include "game/world/Exhaust.hpp"

#include <array>

#include "base/Log.hpp"
#include "game/world/Vehicle.hpp"
#include "rhi/Buffer.hpp"
#include "rhi/Pipeline.hpp"
#include "rhi/PipelineBuilder.hpp"
#include "rhi/VulkanContext.hpp"
#include "scene/Geometry.hpp"
#include "scene/MeshPipeline.hpp"

using namespace ovra;

namespace tarvik {

namespace {
constexpr glm::vec4 kColour{0.55f, 0.55f, 0.55f, 1.0f};
constexpr glm::vec4 kLighting{0.4f, 0.6f, 0.1f, 8.0f};
constexpr uint64_t kInstanceBufferSize = ExhaustParticles::kPoolSize * sizeof(glm::mat4);
} // namespace

Exhaust::Exhaust(GameObjectInfo info, Vehicle* vehicle, std::shared_ptr<rhi::VulkanContext> context,
                 std::shared_ptr<rhi::Descriptor> sceneDescriptor)
    : GameObject(std::move(info)), mContext(std::move(context)), mVehicle(vehicle) {
  mCube = std::make_unique<Geometry>(createCube(1.0f));
  mCube->init(mContext.get());
  // Host visible because render writes the matrices into it directly each frame.
  auto buffer = rhi::Buffer::create({.size = kInstanceBufferSize,
                                     .usage = vk::BufferUsageFlagBits::eVertexBuffer,
                                     .hostVisible = true,
                                     .name = "Exhaust-InstanceBuffer",
                                     .device = mContext->getDevice()});
  if (!buffer) {
    fatal("{}", errorText(buffer.error()));
  }
  mInstanceBuffer = std::move(*buffer);
  createPipeline(std::move(sceneDescriptor));
}

// The context goes last, after the resources made with it.
Exhaust::~Exhaust() {
  mInstanceBuffer.reset();
  mExhaustPipeline.reset();
  mCube.reset();
  mContext.reset();
}

void Exhaust::createPipeline(std::shared_ptr<rhi::Descriptor> sceneDescriptor) {
  rhi::PipelineBuilder builder = meshPipeline(*mContext, {.name = "ExhaustPipeline",
                                                         .vertexShader = "assets/shaders/exhaust.vert.glsl",
                                                         .fragmentShader = "assets/shaders/exhaust.frag.glsl",
                                                         .sceneDescriptor = std::move(sceneDescriptor),
                                                         .pushConstantSize = sizeof(PhongPushConstants)});
  // Binding 1 holds the per-instance matrix beside the cube's own vertices in binding 0. The order
  // of the buffers bound in render must match.
  builder.addVertexBinding(1, instanceMatrixLayout())
      .configure([](rhi::GraphicsPipelineState& state) { state.rasterization.cullMode = vk::CullModeFlagBits::eNone; });
  mExhaustPipeline = builder.build(mContext->getDevice());
}

void Exhaust::update(float dt, const rhi::Frame& /*frame*/) {
  // Left empty while the throttle is up or there is no vehicle. The particles are updated in
  // either case, so time still passes for puffs already in the air.
  std::optional<ExhaustEmitter> emitter;
  if (mVehicle != nullptr && mVehicle->isThrottleHeld()) {
    // The vehicle updates before us, so its rotation is this frame's.
    emitter = ExhaustEmitter{mVehicle->getPosition(), mVehicle->getTransform().rotation};
  }
  mParticles.update(dt, emitter);
}

void Exhaust::render(const rhi::Frame& frame) {
  if (!mExhaustPipeline || !mCube || !mInstanceBuffer) {
    return;
  }
  // Not initialised: only the first count entries are filled, and only those are uploaded. With 10
  // puffs that is 10 * 64 = 640 bytes.
  std::array<glm::mat4, ExhaustParticles::kPoolSize> matrices;
  const size_t count = mParticles.instanceMatrices(matrices);
  if (count == 0) {
    return;
  }
  // Safe to overwrite: the previous frame has finished on the GPU by now.
  mInstanceBuffer->setData(matrices.data(), count * sizeof(glm::mat4), 0);

  const vk::CommandBuffer cmd = frame.commandBuffer;
  mExhaustPipeline->bind(frame, cmd);
  // The model matrix is the identity because each puff's placement comes from its instance matrix.
  const PhongPushConstants push{.model = glm::mat4(1.0f), .colour = kColour, .lighting = kLighting, .unlit = 0,
                                .textured = 0};
  mExhaustPipeline->pushConstants(&push, cmd);
  const std::array<vk::Buffer, 2> buffers{mCube->vertexBuffer->getHandle(), mInstanceBuffer->getHandle()};
  const std::array<vk::DeviceSize, 2> offsets{0, 0};
  cmd.bindVertexBuffers(0, 2, buffers.data(), offsets.data());
  cmd.bindIndexBuffer(mCube->indexBuffer->getHandle(), 0, vk::IndexType::eUint32);
  // The instance count is the number of puffs, so stale matrices further on in the buffer are not
  // drawn.
  cmd.drawIndexed(static_cast<uint32_t>(mCube->indices.size()), static_cast<uint32_t>(count), 0, 0, 0);
}

void Exhaust::renderShadow(const rhi::Frame& /*frame*/, rhi::Pipeline& /*shadowPipeline*/,
                           const glm::mat4& /*lightViewProjection*/) {}

} // namespace tarvik
