#include "game/GameLayer.hpp"

#include "app/Application.hpp"
#include "game/Checkpoints.hpp"
#include "game/EdgeDetect.hpp"
#include "game/Exhaust.hpp"
#include "game/Timer.hpp"
#include "game/Trees.hpp"
#include "game/Vehicle.hpp"
#include "game/WorldMaps.hpp"
#include "physics/Physics.hpp"
#include "physics/TerrainPhysics.hpp"
#include "rhi/Image.hpp"
#include "scene/OrbitCamera.hpp"
#include "scene/Scene.hpp"
#include "scene/ShadowMap.hpp"
#include "scene/Terrain.hpp"
#include "ui/DebugLayer.hpp"

using namespace ovra;

namespace {
constexpr int32_t kGameViewMode = 4;
constexpr glm::vec3 kOutlineColour{0.0f, 0.0f, 0.0f};
constexpr vk::ClearColorValue kSkyColour{std::array{0.1f, 0.15f, 0.2f, 1.0f}};
} // namespace

GameLayer::GameLayer() {
  Application* application = Application::get();
  context = application->getVulkanContext();
  scene = application->getScene();

  const vk::Extent2D extent = context->getSwapchain()->getExtent();
  auto depth = rhi::Image::create({.width = extent.width,
                                   .height = extent.height,
                                   .usage = vk::ImageUsageFlagBits::eDepthStencilAttachment |
                                            vk::ImageUsageFlagBits::eSampled,
                                   .format = vk::Format::eD32Sfloat,
                                   .mipmaps = false,
                                   .name = "GameLayer-DepthBuffer",
                                   .device = context->getDevice()});
  if (!depth) {
    fatal("{}", errorText(depth.error()));
  }
  depthBuffer = std::move(*depth);
  edgeDetect = std::make_unique<EdgeDetect>(context, depthBuffer, kOutlineColour, false);

  WorldMaps maps = loadWorldMaps();
  physics = std::make_shared<Physics>();
  terrainPhysics = std::make_shared<TerrainPhysics>(physics.get());
  terrain = std::make_unique<Terrain>(context, scene->getDescriptor(), terrainPhysics, std::move(maps.heightmap));
  scene->setTerrain(terrain.get());
  if (ShadowMap* shadowMap = scene->getShadowMap()) {
    shadowMap->createTerrainShadowPipeline(terrain->getDescriptor());
  }

  // The game objects, in the order the scene updates and draws them.
  const auto objectInfo = [](const char* name) {
    return GameObjectInfo{.pipeline = {}, .geometry = {}, .name = name, .transform = {}};
  };
  vehicle = scene->addObject<Vehicle>(objectInfo("Vehicle"), physics, context, scene->getDescriptor());
  scene->addObject<Exhaust>(objectInfo("Exhaust"), vehicle, context, scene->getDescriptor());
  scene->addObject<Trees>(objectInfo("Trees"), physics, context, scene->getDescriptor(), maps.propMap, maps.ground);
  auto* checkpoints = scene->addObject<Checkpoints>(objectInfo("Checkpoints"), context, scene->getDescriptor(),
                                                    maps.propMap, maps.ground);
  if (checkpoints != nullptr) {
    checkpoints->vehiclePositionProvider = [car = vehicle] { return car->getPosition(); };
  }
  scene->addObject<Timer>(objectInfo("Timer"), context, checkpoints);

  if (auto* orbit = dynamic_cast<OrbitCamera*>(scene->getCamera())) {
    // Captures the car, not the layer: the camera lives in the scene, as the
    // car does, and may outlive this layer.
    orbit->mTargetProvider = [car = vehicle] { return car->getPosition(); };
  }
}

GameLayer::~GameLayer() {
  if (scene != nullptr && scene->getTerrain() == terrain.get()) {
    scene->setTerrain(nullptr);
  }
  // The terrain holds the heightfield body, which needs the physics world
  // while it removes itself: the world goes after both.
  terrain.reset();
  terrainPhysics.reset();
  physics.reset();
  edgeDetect.reset();
  depthBuffer.reset();
  context.reset();
}

void GameLayer::onEvent(const SDL_Event& event) { scene->onEvent(event); }

void GameLayer::fixedUpdate(float dt) {
  if (physics) {
    physics->update(dt);
  }
}

void GameLayer::render(const rhi::Frame& frame) {
  DebugLayer* debugLayer = nullptr;
  for (const auto& layer : Application::get()->getLayers()) {
    if ((debugLayer = dynamic_cast<DebugLayer*>(layer.get())) != nullptr) {
      break;
    }
  }
  terrain->setTessellationFactor(debugLayer != nullptr ? debugLayer->getTessellationFactor()
                                                       : kDefaultTessellationFactor);

  rhi::Swapchain* swapchain = context->getSwapchain();
  const vk::Extent2D extent = swapchain->getExtent();
  const vk::CommandBuffer cmd = frame.commandBuffer;

  const vk::ImageMemoryBarrier2 barriers[2] = {
      swapchain->transitionImage(frame.imageIndex, rhi::kColorAttachmentState),
      {.srcStageMask = vk::PipelineStageFlagBits2::eFragmentShader,
       .srcAccessMask = {},
       .dstStageMask = vk::PipelineStageFlagBits2::eEarlyFragmentTests |
                       vk::PipelineStageFlagBits2::eLateFragmentTests,
       .dstAccessMask = vk::AccessFlagBits2::eDepthStencilAttachmentWrite,
       .oldLayout = firstFrame ? vk::ImageLayout::eUndefined : vk::ImageLayout::eDepthAttachmentOptimal,
       .newLayout = vk::ImageLayout::eDepthAttachmentOptimal,
       .srcQueueFamilyIndex = 0,
       .dstQueueFamilyIndex = 0,
       .image = depthBuffer->getHandle(),
       .subresourceRange = {vk::ImageAspectFlagBits::eDepth, 0, 1, 0, 1}},
  };
  cmd.pipelineBarrier2({.imageMemoryBarrierCount = 2, .pImageMemoryBarriers = barriers});

  const vk::Rect2D area{{0, 0}, extent};
  cmd.setScissor(0, 1, &area);
  const vk::Viewport viewport{0.0f, 0.0f, float(extent.width), float(extent.height), 0.0f, 1.0f};
  cmd.setViewport(0, 1, &viewport);

  const vk::RenderingAttachmentInfo colour{.imageView = swapchain->getImageView(frame.imageIndex),
                                           .imageLayout = vk::ImageLayout::eColorAttachmentOptimal,
                                           .loadOp = vk::AttachmentLoadOp::eClear,
                                           .storeOp = vk::AttachmentStoreOp::eStore,
                                           .clearValue = {.color = kSkyColour}};
  const vk::RenderingAttachmentInfo depth{.imageView = depthBuffer->getImageView(),
                                          .imageLayout = vk::ImageLayout::eDepthAttachmentOptimal,
                                          .loadOp = vk::AttachmentLoadOp::eClear,
                                          .storeOp = vk::AttachmentStoreOp::eStore,
                                          .clearValue = {.depthStencil = {1.0f, 0}}};
  cmd.beginRendering({.renderArea = area,
                      .layerCount = 1,
                      .colorAttachmentCount = 1,
                      .pColorAttachments = &colour,
                      .pDepthAttachment = &depth});
  terrain->draw(frame, kGameViewMode);
  for (const auto& object : scene->getObjects()) {
    object->render(frame);
  }
  cmd.endRendering();

  if (edgeDetect && scene->getCamera() != nullptr) {
    const CameraUniform camera = scene->getCamera()->getCameraUniform();
    if (debugLayer != nullptr) {
      edgeDetect->setThreshold(debugLayer->getEdgeThreshold());
    }
    edgeDetect->setPlanes(camera.near, camera.far);
    edgeDetect->render(frame);
  }
  firstFrame = false;
}
