#include "game/GameLayer.hpp"

#include <algorithm>
#include <utility>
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
#include "game/Exhaust.hpp"
#include "game/GameSound.hpp"
#include "game/GamepadDrive.hpp"
#include "game/Timer.hpp"
#include "game/Trees.hpp"
#include "game/Vehicle.hpp"
#include "game/WorldMaps.hpp"
#include "physics/Physics.hpp"
#include "physics/TerrainPhysics.hpp"
#include "scene/OrbitCamera.hpp"
#include "scene/Scene.hpp"
#include "scene/FrameTargets.hpp"
#include "scene/ShadowMap.hpp"
#include "scene/Terrain.hpp"
#include "scene/MeshPipeline.hpp"

using namespace ovra;

namespace {
constexpr vk::ClearColorValue kSkyColour{std::array{0.1f, 0.15f, 0.2f, 1.0f}};
} // namespace

GameLayer::GameLayer(std::shared_ptr<FrameTargets> targets) : mTargets(std::move(targets)) {
  Application* application = Application::get();
  mContext = application->getVulkanContext();
  mScene = application->getScene();
  mSettings = &application->getSettings();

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
  auto* trees = mScene->addObject<Trees>(objectInfo("Trees"), mPhysics, mContext, mScene->getDescriptor(),
                                         maps.propMap, maps.ground);
  trees->mViewFocusProvider = [car = mVehicle] { return car->getPosition(); };
  trees->mViewProjectionProvider = [scene = mScene] {
    const CameraUniform& camera = scene->getCameraUniform();
    return camera.projection * camera.view;
  };
  trees->mShadowFootprintProvider = [scene = mScene](const glm::mat4& lightViewProjection) {
    const ShadowMap* shadows = scene->getShadowMap();
    return shadows != nullptr ? shadows->footprintFor(lightViewProjection) : nullptr;
  };
  auto* checkpoints = mScene->addObject<Checkpoints>(objectInfo("Checkpoints"), mContext, mScene->getDescriptor(),
                                                    maps.propMap, maps.ground);
  if (checkpoints != nullptr) {
    checkpoints->mVehiclePositionProvider = [car = mVehicle] { return car->getPosition(); };
  }
  mCheckpoints = checkpoints;
  mTimer = mScene->addObject<Timer>(objectInfo("Timer"), mContext, checkpoints);
  mGamepads = std::make_unique<GamepadDrive>();
  mSound = std::make_unique<GameSound>(*mSettings);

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
    orbit->mHeadingProvider = [car = mVehicle] { return car->getForward(); };
    // The highest ground within half a metre: the map's nearest-pixel height
    // can lie below the drawn surface on a steep slope.
    orbit->mGroundHeightProvider = [ground = std::make_shared<GroundHeights>(maps.ground)](float x, float z) {
      constexpr float kReach = 0.5f;
      float height = ground->heightAt(x, z);
      for (const auto& [dx, dz] : {std::pair{kReach, 0.0f}, {-kReach, 0.0f}, {0.0f, kReach}, {0.0f, -kReach}}) {
        height = std::max(height, ground->heightAt(x + dx, z + dz));
      }
      return height;
    };
    orbit->setChase(mSettings->chaseCamera);
  }
}

GameLayer::~GameLayer() {
  mSound.reset();
  mGamepads.reset();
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
  mTargets.reset();
  mContext.reset();
}

void GameLayer::onEvent(const SDL_Event& event) {
  mGamepads->onEvent(event);
  mSound->onEvent(event);
  if (event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat && event.key.scancode == kChaseCameraKey) {
    mSettings->chaseCamera = !mSettings->chaseCamera;
    ++mSettings->revision;
    spdlog::info("Chase camera: {}", mSettings->chaseCamera ? "ON" : "OFF");
  }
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

void GameLayer::update(float /*dt*/) {
  applyQuality();

  // Before the scene's update, so the car drives with this frame's pads.
  mGamepads->update();
  mVehicle->setPadInput(mGamepads->input());
  // Start restarts the race and Back recovers the car, as R and Backspace do.
  const PadPresses presses = mGamepads->takePresses();
  if (presses.restart) {
    restartRace();
  }
  if (presses.recover) {
    recoverCar();
  }
  mSound->update(mVehicle, mCheckpoints);

  // The settings record is the truth (the options window edits it too); the
  // orbit camera may be parked while the free camera flies.
  if (auto* orbit = dynamic_cast<OrbitCamera*>(mScene->getCamera())) {
    orbit->setChase(mSettings->chaseCamera);
  }
}

// Runs before the scene's update, so the shadow map's new tiles reach this
// frame's light-space block. The queue is idle between frames, so what the
// last frame used can be released here.
void GameLayer::applyQuality() {
  if (mSettings->quality != mQuality) {
    mQuality = mSettings->quality;
    mRenderQuality = renderQuality(mQuality);
    spdlog::info("Quality: {}", qualityName(mQuality));
  }
  if (ShadowMap* shadowMap = mScene->getShadowMap()) {
    shadowMap->setTileSize(mRenderQuality.shadowTileSize);
    shadowMap->setCascadeCount(mRenderQuality.shadowCascades);
  }
  mTargets->setResolutionScale(mRenderQuality.resolutionScale);
}

void GameLayer::render(const rhi::Frame& frame) {
  mTerrain->setTessellationFactor(mSettings->tessellationFactor * mRenderQuality.tessellationScale);

  mTargets->beginMainPass(frame, kSkyColour);
  // Solid objects first: the ground behind them then fails the depth test
  // before its shading, the dearest of the frame. The picture is the same.
  for (const auto& object : mScene->getObjects()) {
    if (object->isSolid()) {
      object->render(frame);
    }
  }
  mTerrain->draw(frame, DebugMode::Game);
  const GhostFrame* ghost = ghostPose();
  for (const auto& object : mScene->getObjects()) {
    if (object->isSolid()) {
      continue;
    }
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
  mTargets->endMainPass(frame);
}

void GameLayer::renderPostPass(const rhi::Frame& frame) {
  std::optional<OutlineSettings> outline;
  if (ICamera* camera = mScene->getCamera()) {
    const CameraUniform uniform = camera->getCameraUniform();
    outline = OutlineSettings{
        .threshold = mSettings->edgeThreshold, .nearPlane = uniform.near, .farPlane = uniform.far};
  }
  mTargets->renderPostPass(frame, outline);
}
