#include "game/GameLayer.hpp"

#include <span>

#include "app/Application.hpp"
#include "base/Log.hpp"
#include "base/Settings.hpp"
#include "base/World.hpp"
#include "game/Checkpoints.hpp"
#include "game/DriveKeys.hpp"
#include "game/GhostCar.hpp"
#include "game/RaceHud.hpp"
#include "game/Records.hpp"
#include "scene/EdgeDetect.hpp"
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
#include "scene/MeshPipeline.hpp"

using namespace ovra;

namespace {
constexpr glm::vec3 kOutlineColour{0.0f, 0.0f, 0.0f};
constexpr vk::ClearColorValue kSkyColour{std::array{0.1f, 0.15f, 0.2f, 1.0f}};
} // namespace

GameLayer::GameLayer() {
  Application* application = Application::get();
  mContext = application->getVulkanContext();
  mScene = application->getScene();
  mSettings = &application->getSettings();

  const vk::Extent2D extent = mContext->getSwapchain()->getExtent();
  auto depth = rhi::Image::create({.width = extent.width,
                                   .height = extent.height,
                                   .usage = vk::ImageUsageFlagBits::eDepthStencilAttachment |
                                            vk::ImageUsageFlagBits::eSampled,
                                   .format = kSceneDepthFormat,
                                   .mipmaps = false,
                                   .name = "GameLayer-DepthBuffer",
                                   .device = mContext->getDevice()});
  if (!depth) {
    fatal("{}", errorText(depth.error()));
  }
  mDepthBuffer = std::move(*depth);
  mEdgeDetect = std::make_unique<EdgeDetect>(mContext, mDepthBuffer, kOutlineColour, false);

  WorldMaps maps = loadWorldMaps();
  mPhysics = std::make_shared<Physics>();
  mTerrainPhysics = std::make_shared<TerrainPhysics>(mPhysics.get());
  mTerrain = std::make_unique<Terrain>(mContext, mScene->getDescriptor(), mTerrainPhysics, std::move(maps.heightmap));
  mScene->setTerrain(mTerrain.get());
  if (ShadowMap* shadowMap = mScene->getShadowMap()) {
    shadowMap->createTerrainShadowPipeline(mTerrain->getDescriptor());
  }

  // The game objects, in the order the scene updates and draws them.
  const auto objectInfo = [](const char* name) {
    return GameObjectInfo{.pipeline = {}, .geometry = {}, .name = name, .transform = {}};
  };
  mVehicle = mScene->addObject<Vehicle>(objectInfo("Vehicle"), mPhysics, mContext, mScene->getDescriptor());
  mExhaust = mScene->addObject<Exhaust>(objectInfo("Exhaust"), mVehicle, mContext, mScene->getDescriptor());
  mScene->addObject<Trees>(objectInfo("Trees"), mPhysics, mContext, mScene->getDescriptor(), maps.propMap, maps.ground);
  auto* checkpoints = mScene->addObject<Checkpoints>(objectInfo("Checkpoints"), mContext, mScene->getDescriptor(),
                                                    maps.propMap, maps.ground);
  if (checkpoints != nullptr) {
    checkpoints->mVehiclePositionProvider = [car = mVehicle] { return car->getPosition(); };
  }
  mCheckpoints = checkpoints;
  mTimer = mScene->addObject<Timer>(objectInfo("Timer"), mContext, checkpoints);

  // The best run of this course, kept beside "imgui.ini".
  const uint32_t course =
      mCheckpoints != nullptr ? courseFingerprint(mCheckpoints->getCheckpoints()) : courseFingerprint({});
  mRecords = std::make_unique<RecordsFile>(kRecordsFileName, course);
  if (const auto& best = mRecords->load()) {
    spdlog::info("Best time: {}", clockText(best->times.time));
    mTimer->getRace().setBest(best->times);
  }
  mTimer->mOnFinish = [this](const RaceFinish& finish) { onRaceFinished(finish); };
  if (mVehicle != nullptr) {
    mGhostCar = std::make_unique<GhostCar>(mContext, mScene->getDescriptor(), *mVehicle);
  }

  if (auto* orbit = dynamic_cast<OrbitCamera*>(mScene->getCamera())) {
    // Captures the car, not the layer: the camera lives in the scene, as the
    // car does, and may outlive this layer.
    orbit->mTargetProvider = [car = mVehicle] { return car->getPosition(); };
  }
}

GameLayer::~GameLayer() {
  // The timer lives on in the scene; its finish must no longer reach here.
  if (mTimer != nullptr) {
    mTimer->mOnFinish = nullptr;
  }
  mGhostCar.reset();
  if (mScene != nullptr && mScene->getTerrain() == mTerrain.get()) {
    mScene->setTerrain(nullptr);
  }
  // The terrain holds the heightfield body, which needs the physics world
  // while it removes itself: the world goes after both.
  mTerrain.reset();
  mTerrainPhysics.reset();
  mPhysics.reset();
  mEdgeDetect.reset();
  mDepthBuffer.reset();
  mContext.reset();
}

void GameLayer::onEvent(const SDL_Event& event) {
  if (event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat) {
    if (event.key.key == kRestartKey) {
      restartRace();
    } else if (event.key.key == kRecoverKey) {
      recoverCar();
    }
  }
  mScene->onEvent(event);
}

void GameLayer::fixedUpdate(float dt) {
  if (mPhysics) {
    mPhysics->update(dt);
  }
  // The ghost of this run: every step while the clock runs, stamped with it.
  if (mTimer != nullptr && mVehicle != nullptr && mTimer->getRace().getState() == RaceState::Running) {
    GhostFrame frame;
    frame.time = mTimer->getRace().clockAt(raceClockNow());
    if (const VehiclePhysics* physics = mVehicle->getVehiclePhysics()) {
      physics->readChassisTransform(frame.parts[0].position, frame.parts[0].rotation);
      for (unsigned i = 0; i < kWheelCount; ++i) {
        physics->readWheelTransform(i, frame.parts[1 + i].position, frame.parts[1 + i].rotation);
      }
      mRun.add(frame);
    }
  }
}

void GameLayer::restartRace() {
  if (mVehicle != nullptr) {
    // A key held through the restart neither drives nor starts the clock:
    // both wait for the next press.
    mVehicle->releaseKeys();
    mVehicle->place(kSpawnPoint, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  }
  if (mExhaust != nullptr) {
    mExhaust->clear();
  }
  if (mCheckpoints != nullptr) {
    mCheckpoints->restart();
  }
  if (mTimer != nullptr) {
    mTimer->restart();
  }
  mRun.clear();
  mFinishWasBest = false;
  spdlog::info("Race restarted.");
}

void GameLayer::recoverCar() {
  if (mVehicle == nullptr) {
    return;
  }
  const std::span<const Checkpoint> course =
      mCheckpoints != nullptr ? std::span<const Checkpoint>(mCheckpoints->getCheckpoints()) : std::span<const Checkpoint>();
  const uint64_t collected = mCheckpoints != nullptr ? mCheckpoints->getCollectedCount() : 0;
  const CarPlacement placement = recoveryPlacement(course, collected, kSpawnPoint, mVehicle->getTransform().rotation);
  mVehicle->place(placement.position, placement.rotation);
  spdlog::info("Car recovered.");
}

void GameLayer::onRaceFinished(const RaceFinish& finish) {
  spdlog::info("Finished in {}", clockText(finish.times.time));
  RaceRecord run;
  run.times = finish.times;
  run.ghost = std::move(mRun);
  mRun.clear();
  mFinishWasBest = mRecords->offer(std::move(run));
  if (mFinishWasBest) {
    spdlog::info("New best time: {}", clockText(finish.times.time));
  }
}

const GhostFrame* GameLayer::ghostPose() {
  if (!mSettings->ghost || mGhostCar == nullptr || mTimer == nullptr ||
      mTimer->getRace().getState() != RaceState::Running || !mRecords->getBest()) {
    return nullptr;
  }
  const auto pose = mRecords->getBest()->ghost.at(mTimer->getRace().getElapsedSeconds());
  if (!pose) {
    return nullptr;
  }
  mGhostPose = *pose;
  return &mGhostPose;
}

void GameLayer::renderOverlay() {
  if (mTimer != nullptr) {
    drawRaceHud(raceHudContent(mTimer->getRace(), raceClockNow(), mFinishWasBest));
  }
}

void GameLayer::render(const rhi::Frame& frame) {
  mTerrain->setTessellationFactor(mSettings->tessellationFactor);

  rhi::Swapchain* swapchain = mContext->getSwapchain();
  const vk::Extent2D extent = swapchain->getExtent();
  const vk::CommandBuffer cmd = frame.commandBuffer;

  const vk::ImageMemoryBarrier2 barriers[2] = {
      swapchain->transitionImage(frame.imageIndex, rhi::kColorAttachmentState),
      mDepthBuffer->transition(rhi::kDepthAttachmentState),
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
  const vk::RenderingAttachmentInfo depth{.imageView = mDepthBuffer->getImageView(),
                                          .imageLayout = vk::ImageLayout::eDepthAttachmentOptimal,
                                          .loadOp = vk::AttachmentLoadOp::eClear,
                                          .storeOp = vk::AttachmentStoreOp::eStore,
                                          .clearValue = {.depthStencil = {1.0f, 0}}};
  cmd.beginRendering({.renderArea = area,
                      .layerCount = 1,
                      .colorAttachmentCount = 1,
                      .pColorAttachments = &colour,
                      .pDepthAttachment = &depth});
  mTerrain->draw(frame, DebugMode::Game);
  const GhostFrame* ghost = ghostPose();
  for (const auto& object : mScene->getObjects()) {
    // The see-through ghost goes after the solid world and before the
    // heads-up clock, which is drawn over everything.
    if (ghost != nullptr && object.get() == mTimer) {
      mGhostCar->render(frame, *ghost);
      ghost = nullptr;
    }
    object->render(frame);
  }
  if (ghost != nullptr) {
    mGhostCar->render(frame, *ghost);
  }
  cmd.endRendering();
}

void GameLayer::renderPostPass(const rhi::Frame& frame) {
  if (mEdgeDetect && mScene->getCamera() != nullptr) {
    const CameraUniform camera = mScene->getCamera()->getCameraUniform();
    mEdgeDetect->setThreshold(mSettings->edgeThreshold);
    mEdgeDetect->setPlanes(camera.near, camera.far);
    mEdgeDetect->render(frame);
  }
}
