#include "game/world/Vehicle.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "base/Log.hpp"
#include "base/World.hpp"
#include "game/race/RaceSim.hpp"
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

constexpr float kModelScale = 1.5f;
// Half the side of a cube that holds the car however it is turned.
constexpr float kShadowReceiverReach = 4.0f;
constexpr glm::vec3 kBodyMeshOffset{0.0f, -0.825f, 0.021f};
constexpr float kWheelLift = 0.15f;
constexpr glm::vec4 kColour{1.0f, 0.25f, 0.05f, 1.0f};
constexpr glm::vec4 kLighting{0.1f, 0.7f, 0.2f, 10.0f};


/// A model of the vehicle file uploaded to the GPU, or nothing when the file
/// gave no mesh (an empty mesh cannot be uploaded or drawn).
std::unique_ptr<glTF> loadModel(const rhi::VulkanContext& context, NodeFilter filter) {
  auto model = std::make_unique<glTF>(Vehicle::kModelPath, std::move(filter));
  if (model->vertices.empty() || model->indices.empty()) {
    return nullptr;
  }
  model->init(&context);
  return model;
}

} // namespace

glm::mat4 vehicleBodyMatrix(const Transform& chassis) {
  return glm::translate(glm::mat4(1.0f), chassis.position) * glm::mat4_cast(chassis.rotation) *
         glm::translate(glm::mat4(1.0f), kBodyMeshOffset) * glm::scale(glm::mat4(1.0f), glm::vec3(kModelScale));
}

// The wheel meshes sit in the file at their places on the body. Reading right
// to left: inverse(node) brings a wheel to the origin, where it is scaled
// like the body and turned by the node's own rotation; the −90° about Z
// undoes the quarter turn that lays the physics cylinder on its side, and
// the wheel body's pose (lifted a little, since the mesh is larger than the
// physical wheel) puts it in the world.
glm::mat4 vehicleWheelMatrix(glm::vec3 position, const glm::quat& rotation, const glm::mat4& node) {
  position.y += kWheelLift;
  glm::mat4 nodeRotation = node;
  nodeRotation[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) *
         glm::rotate(glm::mat4(1.0f), glm::radians(-90.0f), glm::vec3(0.0f, 0.0f, 1.0f)) * nodeRotation *
         glm::scale(glm::mat4(1.0f), glm::vec3(kModelScale)) * glm::inverse(node);
}

Vehicle::Vehicle(GameObjectInfo info, const RaceSim& sim, std::shared_ptr<rhi::VulkanContext> context,
                 std::shared_ptr<rhi::Descriptor> sceneDescriptor)
    : GameObject(std::move(info)), mSim(sim), mContext(std::move(context)) {
  loadTexture();
  createPipeline(std::move(sceneDescriptor));
  loadModels();
  mSim.getCar().readChassisTransform(mTransform.position, mTransform.rotation);
}

Vehicle::~Vehicle() {
  for (auto& mesh : mWheelMeshes) {
    mesh.reset();
  }
  mTexture = {};
  mContext.reset();
}

void Vehicle::loadTexture() {
  auto file = TextureFile::read(kTexturePath, 4);
  if (!file) {
    fatal("Failed to load vehicle texture: {}", errorText(kTexturePath));
  }
  spdlog::info("Vehicle texture loaded from disk: {}x{} ({} channels)", file->width, file->height, file->channels);
  mTexture = rhi::createTexture(*mContext, std::move(*file), {.name = "Vehicle-Texture"});
}

void Vehicle::createPipeline(std::shared_ptr<rhi::Descriptor> sceneDescriptor) {
  rhi::PipelineBuilder builder = meshPipeline(*mContext, {.name = "VehiclePipeline",
                                                         .vertexShader = "assets/shaders/phong.vert.glsl",
                                                         .fragmentShader = "assets/shaders/phong.frag.glsl",
                                                         .sceneDescriptor = std::move(sceneDescriptor),
                                                         .pushConstantSize = sizeof(PhongPushConstants)});
  builder.addDescriptor(1, mTexture.descriptor);
  mPipeline = builder.build(mContext->getDevice());
}

void Vehicle::loadModels() {
  NodeFilter bodyFilter;
  bodyFilter.exclude.assign(kWheelNodes.begin(), kWheelNodes.end());
  auto body = std::make_unique<glTF>(kModelPath, std::move(bodyFilter));
  for (unsigned i = 0; i < kWheelCount; ++i) {
    mWheelNodeMatrices[i] = body->getNodeTransform(kWheelNodes[i]);
  }
  if (!body->vertices.empty() && !body->indices.empty()) {
    body->init(mContext.get());
    mGeometry = std::move(body);
  }
  for (unsigned i = 0; i < kWheelCount; ++i) {
    mWheelMeshes[i] = loadModel(*mContext, {.include = {kWheelNodes[i]}, .exclude = {}});
  }
}

void Vehicle::update(float /*dt*/, const rhi::Frame& /*frame*/) {
  mSim.getCar().readChassisTransform(mTransform.position, mTransform.rotation);
}

DriveInput Vehicle::driveInput() const { return mSim.getInput(); }

glm::mat4 Vehicle::wheelMatrix(unsigned index) const {
  glm::vec3 position(0.0f);
  glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
  mSim.getCar().readWheelTransform(index, position, rotation);
  return vehicleWheelMatrix(position, rotation, mWheelNodeMatrices[index]);
}

float Vehicle::wheelSpin() const { return mSim.getCar().wheelSpin(); }

glm::vec3 Vehicle::getPosition() const { return mSim.getCar().chassisPosition(); }

void Vehicle::render(const rhi::Frame& frame) {
  if (!mPipeline) {
    return;
  }
  const vk::CommandBuffer cmd = frame.commandBuffer;
  mPipeline->bind(frame, cmd);
  PhongPushConstants push{.model = bodyMatrix(), .colour = kColour, .lighting = kLighting, .unlit = 0, .textured = 1};
  if (mGeometry) {
    mPipeline->pushConstants(&push, cmd);
    mGeometry->draw(frame);
  }
  for (unsigned i = 0; i < kWheelCount; ++i) {
    if (mWheelMeshes[i]) {
      push.model = wheelMatrix(i);
      mPipeline->pushConstants(&push, cmd);
      mWheelMeshes[i]->draw(frame);
    }
  }
}

void Vehicle::renderShadow(const rhi::Frame& frame, rhi::Pipeline& shadowPipeline,
                           const glm::mat4& lightViewProjection) {
  const vk::CommandBuffer cmd = frame.commandBuffer;
  shadowPipeline.bind(frame, cmd);
  if (mGeometry) {
    const ShadowPushConstants push{bodyMatrix(), lightViewProjection};
    shadowPipeline.pushConstants(&push, cmd);
    mGeometry->draw(frame);
  }
  for (unsigned i = 0; i < kWheelCount; ++i) {
    if (mWheelMeshes[i]) {
      const ShadowPushConstants push{wheelMatrix(i), lightViewProjection};
      shadowPipeline.pushConstants(&push, cmd);
      mWheelMeshes[i]->draw(frame);
    }
  }
}

void Vehicle::collectShadowReceivers(std::vector<ShadowReceiverBox>& boxes) const {
  // A cube around the body, wheels and all, whichever way it is turned.
  const glm::vec3 reach(kShadowReceiverReach);
  boxes.push_back({getTransform().position - reach, getTransform().position + reach});
}

void Vehicle::collectDebugDraws(std::vector<DebugDraw>& draws) {
  if (mGeometry) {
    draws.push_back({bodyMatrix(), mGeometry.get()});
  }
  for (unsigned i = 0; i < kWheelCount; ++i) {
    if (mWheelMeshes[i]) {
      draws.push_back({wheelMatrix(i), mWheelMeshes[i].get()});
    }
  }
}

} // namespace tarvik
