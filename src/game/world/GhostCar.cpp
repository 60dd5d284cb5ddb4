/*
 * Draws a second, see-through car from a set of poses, using meshes and a texture lent by a
 * Vehicle. The constructor builds a blended pipeline once; each render call then binds it and
 * draws the chassis and wheels, pushing a fresh model matrix before each mesh. The matrices come
 * from the same helpers the Vehicle uses, so equal poses put both cars in exactly the same place.
 */
#include "game/world/GhostCar.hpp"

#include "game/world/Vehicle.hpp"
#include "rhi/Pipeline.hpp"
#include "rhi/PipelineBuilder.hpp"
#include "rhi/VulkanContext.hpp"
#include "scene/GLTF.hpp"
#include "scene/MeshPipeline.hpp"

using namespace ovra;

namespace tarvik {

namespace {
/// A pale blue tint over the car's texture, a third opaque.
constexpr glm::vec4 kGhostColour{0.55f, 0.8f, 1.0f, 0.35f};
// Ambient, diffuse, specular, shininess: ambient is 0.3 against the solid car's 0.1, so shaded
// sides stay lighter.
constexpr glm::vec4 kGhostLighting{0.3f, 0.7f, 0.2f, 10.0f};
static_assert(kGhostParts == 1 + kWheelCount, "a ghost frame holds the chassis and every wheel");
} // namespace

GhostCar::GhostCar(std::shared_ptr<rhi::VulkanContext> context, const std::shared_ptr<rhi::Descriptor>& sceneDescriptor,
                   const Vehicle& vehicle)
    : mContext(std::move(context)), mVehicle(vehicle) {
  rhi::PipelineBuilder builder = meshPipeline(*mContext, {.name = "GhostPipeline",
                                                         .vertexShader = "assets/shaders/phong.vert.glsl",
                                                         .fragmentShader = "assets/shaders/phong.frag.glsl",
                                                         .sceneDescriptor = sceneDescriptor,
                                                         .pushConstantSize = sizeof(PhongPushConstants),
                                                         .blend = rhi::kAlphaBlend});
  // Set 1 is declared only when the texture exists; render tests the same descriptor and draws
  // nothing without it.
  if (vehicle.getTextureDescriptor()) {
    builder.addDescriptor(1, vehicle.getTextureDescriptor());
  }
  builder.configure([](rhi::GraphicsPipelineState& state) {
    // Both sides, and depth written: the ghost's own near surfaces hide its
    // far ones, so it reads as one see-through car rather than a tangle.
    state.rasterization.cullMode = vk::CullModeFlagBits::eNone;
    state.depthStencil.depthWriteEnable = VK_TRUE;
  });
  mPipeline = builder.build(mContext->getDevice());
}

GhostCar::~GhostCar() {
  mPipeline.reset();
  mContext.reset();
}

void GhostCar::render(const rhi::Frame& frame, const GhostFrame& pose) const {
  if (!mPipeline || !mVehicle.getTextureDescriptor()) {
    return;
  }
  const vk::CommandBuffer cmd = frame.commandBuffer;
  mPipeline->bind(frame, cmd);
  // Shared by all the meshes: only the model matrix changes between draws.
  PhongPushConstants push{.model = glm::mat4(1.0f),
                          .colour = kGhostColour,
                          .lighting = kGhostLighting,
                          .unlit = 0,
                          .textured = 1};
  // A missing mesh skips just its own part.
  if (const Geometry* body = mVehicle.getBodyMesh()) {
    Transform chassis;
    chassis.position = pose.parts[0].position;
    chassis.rotation = pose.parts[0].rotation;
    push.model = vehicleBodyMatrix(chassis);
    mPipeline->pushConstants(&push, cmd);
    body->draw(frame);
  }
  for (unsigned i = 0; i < kWheelCount; ++i) {
    if (const glTF* wheel = mVehicle.getWheelMesh(i)) {
      // Part 0 is the chassis, so wheel 0 reads part 1.
      const GhostPose& part = pose.parts[1 + i];
      // The helper adds the wheel lift itself, so the pose must come in unlifted.
      push.model = vehicleWheelMatrix(part.position, part.rotation, mVehicle.getWheelNodeMatrix(i));
      mPipeline->pushConstants(&push, cmd);
      wheel->draw(frame);
    }
  }
}

} // namespace tarvik
