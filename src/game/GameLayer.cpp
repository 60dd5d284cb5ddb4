#include "game/GameLayer.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/Log.hpp"
#include "base/Settings.hpp"
#include "base/World.hpp"
#include "game/car/Exhaust.hpp"
#include "game/car/GhostCar.hpp"
#include "game/car/Vehicle.hpp"
#include "game/course/Checkpoints.hpp"
#include "game/hud/RaceHud.hpp"
#include "game/hud/Timer.hpp"
#include "game/input/GamepadDrive.hpp"
#include "game/race/Autopilot.hpp"
#include "game/race/RaceSim.hpp"
#include "game/race/Records.hpp"
#include "game/race/Replay.hpp"
#include "game/sound/GameSound.hpp"
#include "scene/FrameTargets.hpp"
#include "scene/OrbitCamera.hpp"
#include "scene/Scene.hpp"
#include "scene/ShadowMap.hpp"
#include "scene/Terrain.hpp"
#include "scene/MeshPipeline.hpp"

using namespace ovra;

namespace tarvik {

namespace {
constexpr vk::ClearColorValue kSkyColour{std::array{0.1f, 0.15f, 0.2f, 1.0f}};
} // namespace

GameLayer::GameLayer(std::shared_ptr<rhi::VulkanContext> context, Scene& scene, SettingsStore& settings,
                     std::shared_ptr<FrameTargets> targets, const CourseInfo& course)
    : mContext(std::move(context)), mScene(&scene), mSettings(settings), mTargets(std::move(targets)) {
  // The orbit camera may be parked while the free camera flies; it is the
  // same object throughout.
  mOrbit = dynamic_cast<OrbitCamera*>(scene.getCamera());
  mGamepads = std::make_unique<GamepadDrive>();
  mSound = std::make_unique<GameSound>(settings);

  loadCourse(course);

  // What the settings say now, then whatever they are changed to.
  applySettings(settings.get());
  mSettingsSubscription = settings.subscribe([this](const Settings&, const Settings&) { mSettingsChanged = true; });
}

GameLayer::~GameLayer() {
  mSound.reset();
  mGamepads.reset();
  if (mOrbit != nullptr) {
    // The camera outlives the layer; the car it followed does not.
    mOrbit->mTargetProvider = nullptr;
    mOrbit->mHeadingProvider = nullptr;
    mOrbit->mGroundHeightProvider = nullptr;
  }
  mWorld.reset();
  mTargets.reset();
  mContext.reset();
}

void GameLayer::loadCourse(const CourseInfo& course) {
  if (mWorld) {
    mContext->getDevice()->waitIdle();
    mWorld.reset();
  }
  mCourse = course;
  mWorld = std::make_unique<CourseWorld>(course.files, mContext, *mScene);
  {
    const CourseLayout& layout = mWorld->getSim().getCourse();
    spdlog::info("Course: {} ({} m, {} checkpoints)", mCourse.name,
                 std::lround(courseLength(mCourse, layout.spawn, layout.checkpoints)), layout.checkpoints.size());
    if (!mCourse.authorTime && !layout.checkpoints.empty()) {
      // A course added by hand without one: the autopilot drives it now, in
      // a simulation of its own, as the generator does for its courses.
      const AutopilotRun run = autopilotRun(layout);
      if (run.finish) {
        mCourse.authorTime = run.finish->times.time;
        spdlog::info("Author time of {}: {} (the autopilot's run)", mCourse.name, clockText(run.finish->times.time));
      } else {
        spdlog::info("Author time of {}: none (the autopilot reached {} of {} checkpoints)", mCourse.name,
                     run.collected, run.checkpoints);
      }
    }
  }
  mWorld->getTerrain().setTessellationFactor(mApplied.tessellationFactor * mRenderQuality.tessellationScale);
  attachCamera();

  // The best run of this course, kept beside "imgui.ini".
  // It is raced against only when its replay proves it.
  const CourseLayout& layout = mWorld->getSim().getCourse();
  mRecords = std::make_unique<RecordsFile>(kRecordsFileName, courseFingerprint(layout.checkpoints));
  if (const auto& best = mRecords->load([&layout](const RaceRecord& record) { return verifyRecord(layout, record); })) {
    spdlog::info("Best time: {}", clockText(best->times.time));
    mWorld->getSim().getRace().setBest(best->times);
  }
  mKeys.release();
  mFreshKeyOnly = false;
  mFinishWasBest = false;
}

void GameLayer::attachCamera() {
  if (mOrbit == nullptr) {
    return;
  }
  const Vehicle* car = &mWorld->getVehicle();
  mOrbit->mTargetProvider = [car] { return car->getPosition(); };
  mOrbit->mHeadingProvider = [car] { return car->getForward(); };
  // The highest ground within half a metre: the map's nearest-pixel height
  // can lie below the drawn surface on a steep slope.
  mOrbit->mGroundHeightProvider = [ground = &mWorld->getGround()](float x, float z) {
    constexpr float kReach = 0.5f;
    float height = ground->heightAt(x, z);
    for (const auto& [dx, dz] : {std::pair{kReach, 0.0f}, {-kReach, 0.0f}, {0.0f, kReach}, {0.0f, -kReach}}) {
      height = std::max(height, ground->heightAt(x + dx, z + dz));
    }
    return height;
  };
}

void GameLayer::onEvent(const SDL_Event& event) {
  mGamepads->onEvent(event);
  mSound->onEvent(event);
  mKeys.onEvent(event);
  if (event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat && event.key.scancode == kChaseCameraKey) {
    mSettings.change([](Settings& settings) { settings.chaseCamera = !settings.chaseCamera; });
    spdlog::info("Chase camera: {}", mSettings.get().chaseCamera ? "ON" : "OFF");
  }
  if (event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat) {
    if (event.key.key == kRestartKey) {
      restartRace();
    } else if (event.key.key == kRecoverKey) {
      recoverCar();
    }
  }
  // Any key or pad input starts the clock but the race keys and buttons
  // themselves: after a restart the clock waits for the next press, and
  // recovering the car is no start either.
  const bool key =
      event.type == SDL_EVENT_KEY_DOWN && !isRaceKey(event.key.key) && !(mFreshKeyOnly && event.key.repeat);
  if (key || isGamepadDriveEvent(event)) {
    mWorld->getSim().startClock();
  }
  mScene->onEvent(event);
}

void GameLayer::fixedUpdate(float /*dt*/) {
  RaceSim& sim = mWorld->getSim();
  // An input that drives starts the clock, a pad's held through a restart
  // too: the car never moves under its own power with the clock stopped.
  const StepEvents events = sim.step(strongerInput(mKeys.input(), mGamepads->input()));
  if (events.collected && sim.getCollectedCount() == sim.getCheckpointCount()) {
    spdlog::info("All checkpoints collected!");
  }
  if (events.finish) {
    onRaceFinished(*events.finish);
  }
}

void GameLayer::restartRace() {
  // A key held through the restart neither drives nor starts the clock:
  // both wait for the next press.
  mKeys.release();
  mFreshKeyOnly = true;
  mWorld->getSim().restart();
  mWorld->getExhaust().clear();
  mFinishWasBest = false;
  spdlog::info("Race restarted.");
}

void GameLayer::recoverCar() {
  mWorld->getSim().recover();
  spdlog::info("Car recovered.");
}

void GameLayer::onRaceFinished(const RaceFinish& finish) {
  spdlog::info("Finished in {}", clockText(finish.times.time));
  const auto& best = mRecords->getBest();
  if (best && !(finish.times.time < best->times.time)) {
    return;
  }
  // A new best is kept only as what its replay proves; the replay also
  // gives its ghost.
  RaceRecord run;
  run.times = finish.times;
  run.tape = mWorld->getSim().getTape();
  auto ghost = verifyRecord(mWorld->getSim().getCourse(), run);
  if (!ghost) {
    spdlog::warn("The run's replay does not prove its time ({}): it is not kept.", ghost.error());
    return;
  }
  run.ghost = std::move(*ghost);
  mFinishWasBest = mRecords->offer(std::move(run));
  if (mFinishWasBest) {
    spdlog::info("New best time: {}", clockText(finish.times.time));
  }
}

const GhostFrame* GameLayer::ghostPose() {
  const Race& race = mWorld->getSim().getRace();
  if (!mApplied.ghost || race.getState() != RaceState::Running || !mRecords->getBest()) {
    return nullptr;
  }
  const auto pose = mRecords->getBest()->ghost.at(race.getElapsedSeconds());
  if (!pose) {
    return nullptr;
  }
  mGhostPose = *pose;
  return &mGhostPose;
}

void GameLayer::renderOverlay() {
  const RaceSim& sim = mWorld->getSim();
  drawRaceHud(raceHudContent(sim.getRace(), sim.getNow(), mFinishWasBest));
}

void GameLayer::update(float /*dt*/) {
  if (mSettingsChanged) {
    mSettingsChanged = false;
    applySettings(mSettings.get());
  }
  mGamepads->update();
  // Start restarts the race and Back recovers the car, as R and Backspace do.
  const PadPresses presses = mGamepads->takePresses();
  if (presses.restart) {
    restartRace();
  }
  if (presses.recover) {
    recoverCar();
  }
  mSound->update(mWorld->getSim());
}

// Runs between frames (the constructor, an update, a new swapchain), so the
// shadow map's new tiles reach the next frame's light-space block and what
// the last frame used can be released.
void GameLayer::applySettings(const Settings& settings) {
  const Settings before = std::exchange(mApplied, settings);
  if (settings.quality != before.quality) {
    spdlog::info("Quality: {}", qualityName(settings.quality));
  }
  mRenderQuality = renderQuality(settings.quality);
  if (ShadowMap* shadowMap = mScene->getShadowMap()) {
    shadowMap->setTileSize(mRenderQuality.shadowTileSize);
    shadowMap->setCascadeCount(mRenderQuality.shadowCascades);
  }
  mTargets->setResolutionScale(mRenderQuality.resolutionScale);
  mWorld->getTerrain().setTessellationFactor(settings.tessellationFactor * mRenderQuality.tessellationScale);
  if (mOrbit != nullptr) {
    mOrbit->setChase(settings.chaseCamera);
  }
}

void GameLayer::render(const rhi::Frame& frame) {
  mTargets->beginMainPass(frame, kSkyColour);
  // Solid objects first: the ground behind them then fails the depth test
  // before its shading, the dearest of the frame. The picture is the same.
  for (const auto& object : mScene->getObjects()) {
    if (object->isSolid()) {
      object->render(frame);
    }
  }
  mWorld->getTerrain().draw(frame, DebugMode::Game);
  const GhostFrame* ghost = ghostPose();
  const GameObject* timer = &mWorld->getTimer();
  for (const auto& object : mScene->getObjects()) {
    if (object->isSolid()) {
      continue;
    }
    // The see-through ghost goes after the solid world and before the
    // heads-up clock, which is drawn over everything.
    if (ghost != nullptr && object.get() == timer) {
      mWorld->getGhostCar().render(frame, *ghost);
      ghost = nullptr;
    }
    object->render(frame);
  }
  if (ghost != nullptr) {
    mWorld->getGhostCar().render(frame, *ghost);
  }
  mTargets->endMainPass(frame);
}

void GameLayer::renderPostPass(const rhi::Frame& frame) {
  std::optional<OutlineSettings> outline;
  if (ICamera* camera = mScene->getCamera()) {
    const CameraUniform uniform = camera->getCameraUniform();
    outline = OutlineSettings{
        .threshold = mApplied.edgeThreshold, .nearPlane = uniform.near, .farPlane = uniform.far};
  }
  mTargets->renderPostPass(frame, outline);
}

} // namespace tarvik
