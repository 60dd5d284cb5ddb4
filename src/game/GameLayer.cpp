#include "game/GameLayer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include <imgui.h>

#include "base/Log.hpp"
#include "base/PlayerFolders.hpp"
#include "base/Settings.hpp"
#include "base/World.hpp"
#include "game/car/Exhaust.hpp"
#include "game/car/GhostCar.hpp"
#include "game/car/Vehicle.hpp"
#include "game/course/Checkpoints.hpp"
#include "game/course/Trees.hpp"
#include "game/hud/RaceHud.hpp"
#include "game/hud/Timer.hpp"
#include "game/input/GamepadDrive.hpp"
#include "game/menu/MenuView.hpp"
#include "game/race/Medal.hpp"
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
/// A pad button as a move in the menu.
std::optional<MenuMove> padMenuMove(uint8_t button) {
  switch (button) {
  case SDL_GAMEPAD_BUTTON_DPAD_UP: return MenuMove::Up;
  case SDL_GAMEPAD_BUTTON_DPAD_DOWN: return MenuMove::Down;
  case SDL_GAMEPAD_BUTTON_DPAD_LEFT: return MenuMove::Left;
  case SDL_GAMEPAD_BUTTON_DPAD_RIGHT: return MenuMove::Right;
  case SDL_GAMEPAD_BUTTON_SOUTH: return MenuMove::Activate;
  case SDL_GAMEPAD_BUTTON_EAST: return MenuMove::Back;
  default: return std::nullopt;
  }
}

/// A key as a move in the menu.
std::optional<MenuMove> keyMenuMove(SDL_Keycode key) {
  switch (key) {
  case SDLK_UP: return MenuMove::Up;
  case SDLK_DOWN: return MenuMove::Down;
  case SDLK_LEFT: return MenuMove::Left;
  case SDLK_RIGHT: return MenuMove::Right;
  case SDLK_RETURN:
  case SDLK_KP_ENTER:
  case SDLK_SPACE: return MenuMove::Activate;
  default: return std::nullopt;
  }
}
} // namespace

GameLayer::GameLayer(std::shared_ptr<rhi::VulkanContext> context, Scene& scene, SettingsStore& settings,
                     std::shared_ptr<FrameTargets> targets, std::filesystem::path recordsFolder,
                     std::vector<CourseInfo> courses, std::size_t first, CourseMaking firstMaking)
    : mContext(std::move(context)), mScene(&scene), mSettings(settings), mRecordsFolder(std::move(recordsFolder)),
      mTargets(std::move(targets)), mRenderer(scene, mTargets), mCourses(std::move(courses)) {
  if (mCourses.empty()) {
    mCourses.emplace_back();
  }
  // The orbit camera may be parked while the free camera flies; it is the
  // same object throughout.
  mOrbit = dynamic_cast<OrbitCamera*>(scene.getCamera());
  mCpuDevice = mContext->getDevice()->getPhysicalDevice().getProperties().deviceType == vk::PhysicalDeviceType::eCpu;
  mGamepads = std::make_unique<GamepadDrive>();
  mSound = std::make_unique<GameSound>(settings);

  if (first < mCourses.size()) {
    loadCourse(first, std::move(firstMaking));
  } else {
    loadCourse(mCourses.size() - 1);
  }

  // What the settings say now, then whatever they are changed to.
  applySettings(settings.get());
  mSettingsSubscription = settings.subscribe([this](const Settings&, const Settings&) { mSettingsChanged = true; });
}

GameLayer::~GameLayer() {
  if (mRecordsLoading.valid()) {
    mRecordsLoading.wait();
  }
  if (mAuthorRunning.valid()) {
    mAuthorRunning.wait();
  }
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

void GameLayer::loadCourse(std::size_t index, CourseMaking making) {
  if (mRecordsLoading.valid()) {
    mRecordsLoading.wait();
    mRecordsLoading = {};
  }
  if (mAuthorRunning.valid()) {
    mAuthorRunning.wait();
    mAuthorRunning = {};
  }
  mAuthorRun.reset();
  mReplay.reset();
  if (mWorld) {
    mContext->getDevice()->waitIdle();
    mWorld.reset();
  }
  mCourse = index;
  const CourseInfo& course = mCourses[mCourse];
  auto made = making.valid() ? making.get() : makeCourse(course.files);
  if (!made) {
    fatal("{}", made.error());
  }
  mWorld = std::make_unique<CourseWorld>(std::move(*made), mContext, *mScene);
  {
    const CourseLayout& layout = mWorld->getSim().getCourse();
    spdlog::info("Course: {} ({} m, {} checkpoints)", course.name,
                 std::lround(courseLength(course, layout.spawn, layout.checkpoints)), layout.checkpoints.size());
  }
  mWorld->getTerrain().setTessellationFactor(mApplied.tessellationFactor * mRenderQuality.tessellationScale);
  attachCamera();
  // Building the world stalled the loop: that is no measure of the frames.
  mAutoScale.settle();

  // The best run of this course, in its own file in the player's data
  // folder. It is raced against only when its replay proves it.
  const CourseLayout& layout = mWorld->getSim().getCourse();
  // Proving it replays the whole run, which takes longer than the start
  // itself: it is done on a worker thread from the third frame on (the first
  // frames' drawing is not kept waiting for a core), and the file is not
  // touched here until it is done (collectRecords).
  mRecords = std::make_unique<RecordsFile>(
      ovra::PlayerFolders::file(mRecordsFolder, courseRecordsFileName(course.name)),
      courseFingerprint(layout.checkpoints));
  mRecordsLoaded = false;
  mRecordsDue = true;
  mAuthorRunDue.reset();
  mUpdatesSinceLoad = 0;
  mKeys.release();
  mFreshKeyOnly = false;
  mFinishWasBest = false;
  // The course raced last is remembered; the valley loop, the default,
  // needs no line of its own.
  if (mSettings.get().course != course.name && !(mSettings.get().course.empty() && course.name == defaultCourse().name)) {
    mSettings.change([&course](Settings& settings) { settings.course = course.name; });
  }
}

void GameLayer::collectRecords(bool wait) {
  if (mRecordsDue && (wait || mUpdatesSinceLoad >= kUpdatesBeforeSideWork)) {
    mRecordsDue = false;
    mRecordsLoading =
        std::async(std::launch::async, [records = mRecords.get(), layout = mWorld->getSim().getCourse()] {
          records->load([&layout](const RaceRecord& record) { return verifyRecord(layout, record); });
        });
  }
  if (!mRecordsLoading.valid() ||
      (!wait && mRecordsLoading.wait_for(std::chrono::seconds(0)) != std::future_status::ready)) {
    return;
  }
  mRecordsLoading.get();
  mRecordsLoaded = true;
  const CourseInfo& course = mCourses[mCourse];
  if (const auto& best = mRecords->getBest()) {
    spdlog::info("Best time: {}", clockText(best->times.time));
    mWorld->getSim().getRace().setBest(best->times);
  }
  // The author's run gives the medals' times and, with no best run of the
  // player's, the ghost. It is driven beside the game: the race can start
  // before it is done.
  if (!course.authorTime || !mRecords->getBest()) {
    mAuthorRunDue = std::make_unique<CourseLayout>(mWorld->getSim().getCourse());
  }
}

const std::optional<RaceRecord>& GameLayer::provenBest() const {
  static const std::optional<RaceRecord> kNone;
  return mRecordsLoaded ? mRecords->getBest() : kNone;
}

void GameLayer::collectAuthorRun() {
  if (mAuthorRunDue && mUpdatesSinceLoad >= kUpdatesBeforeSideWork) {
    mAuthorRunning =
        std::async(std::launch::async, [layout = std::move(mAuthorRunDue)] { return autopilotRun(*layout); });
    mAuthorRunDue.reset();
  }
  if (!mAuthorRunning.valid() || mAuthorRunning.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    return;
  }
  AutopilotRun run = mAuthorRunning.get();
  CourseInfo& course = mCourses[mCourse];
  if (!run.finish) {
    spdlog::info("Author time of {}: none (the autopilot reached {} of {} checkpoints)", course.name, run.collected,
                 run.checkpoints);
    return;
  }
  if (!course.authorTime) {
    // A course added by hand without one: the autopilot's run gives it, as
    // the generator's does for its own courses.
    course.authorTime = run.finish->times.time;
    spdlog::info("Author time of {}: {} (the autopilot's run)", course.name, clockText(*course.authorTime));
  }
  mAuthorRun = std::move(run);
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
  if (menuEvent(event)) {
    return;
  }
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
    } else if (event.key.key == kMenuKey) {
      toggleMenu();
    }
  }
  // Any key or pad input starts the clock but the race keys and buttons
  // themselves: after a restart the clock waits for the next press, and
  // recovering the car is no start either. A replay starts its clock where
  // its tape did.
  const bool key =
      event.type == SDL_EVENT_KEY_DOWN && !isRaceKey(event.key.key) && !(mFreshKeyOnly && event.key.repeat);
  if ((key || isGamepadDriveEvent(event)) && !mReplay) {
    mWorld->getSim().startClock();
  }
  mScene->onEvent(event);
}

bool GameLayer::menuEvent(const SDL_Event& event) {
  if (!mMenu.isOpen()) {
    return false;
  }
  Settings settings = mSettings.get();
  MenuCommand command;
  bool taken = true;
  switch (event.type) {
  case SDL_EVENT_KEY_DOWN:
    if (event.key.key == kMenuKey && !event.key.repeat) {
      toggleMenu();
      return true;
    }
    if (const auto move = keyMenuMove(event.key.key)) {
      command = mMenu.move(*move, menuState(), settings);
    } else {
      // R and Backspace keep their meaning with the menu open.
      taken = false;
    }
    break;
  case SDL_EVENT_KEY_UP: taken = false; break;
  case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    if (event.gbutton.button == SDL_GAMEPAD_BUTTON_START || event.gbutton.button == SDL_GAMEPAD_BUTTON_BACK) {
      taken = false; // noted by the pads: Start closes the menu, Back recovers
    } else if (const auto move = padMenuMove(event.gbutton.button)) {
      command = mMenu.move(*move, menuState(), settings);
    }
    break;
  case SDL_EVENT_MOUSE_MOTION:
  case SDL_EVENT_MOUSE_BUTTON_DOWN: {
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    const float x = event.type == SDL_EVENT_MOUSE_MOTION ? event.motion.x : event.button.x;
    const float y = event.type == SDL_EVENT_MOUSE_MOTION ? event.motion.y : event.button.y;
    const MenuLayout layout = layoutMenu(screen.x, screen.y, mMenu.items(menuState(), settings).size());
    if (const auto line = layout.lineAt(x, y)) {
      if (event.type == SDL_EVENT_MOUSE_MOTION) {
        mMenu.hover(*line, menuState(), settings);
      } else if (event.button.button == SDL_BUTTON_LEFT) {
        command = mMenu.click(*line, menuState(), settings);
      }
    }
    break;
  }
  default: taken = false; break;
  }
  if (settings != mSettings.get()) {
    mSettings.set(settings);
  }
  onMenuCommand(command);
  return taken;
}

MenuState GameLayer::menuState() const {
  MenuState state = mMenuState;
  state.currentCourse = mCourse;
  state.canReplay = provenBest().has_value();
  if (mCourse < state.courses.size()) {
    MenuCourse& entry = state.courses[mCourse];
    entry.best.reset();
    entry.medal = Medal::None;
    if (const auto& best = provenBest()) {
      const std::optional<double> author = mCourses[mCourse].authorTime;
      entry.best = best->times.time;
      entry.medal = author ? medalFor(best->times.time, *author) : best->medal;
    }
  }
  return state;
}

void GameLayer::refreshMenuCourses() {
  mMenuState.courses.clear();
  for (std::size_t i = 0; i < mCourses.size(); ++i) {
    const CourseInfo& course = mCourses[i];
    MenuCourse entry{.name = course.name, .title = course.title, .best = std::nullopt};
    // Another course's best as its file says; it is proven when raced.
    if (const auto summary =
            readRecordSummary(ovra::PlayerFolders::file(mRecordsFolder, courseRecordsFileName(course.name)))) {
      entry.best = summary->time;
      entry.medal = summary->medal;
    }
    mMenuState.courses.push_back(std::move(entry));
  }
}

void GameLayer::onMenuCommand(const MenuCommand& command) {
  switch (command.type) {
  case MenuCommand::Type::None: break;
  case MenuCommand::Type::Resume: toggleMenu(); break;
  case MenuCommand::Type::Restart:
    mMenu.close();
    restartRace();
    break;
  case MenuCommand::Type::Replay:
    mMenu.close();
    watchReplay();
    break;
  case MenuCommand::Type::ChooseCourse:
    mMenu.close();
    if (command.course != mCourse && command.course < mCourses.size()) {
      loadCourse(command.course);
    } else {
      restartRace();
    }
    break;
  case MenuCommand::Type::Quit: {
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
    break;
  }
  }
}

void GameLayer::toggleMenu() {
  const Race& race = mWorld->getSim().getRace();
  if (mMenu.isOpen()) {
    mMenu.close();
    spdlog::info("Menu closed; the race goes on at {}.", clockText(race.clockAt(mWorld->getSim().getNow())));
  } else {
    refreshMenuCourses();
    mMenu.open();
    spdlog::info("Menu opened; the race is paused at {}.", clockText(race.clockAt(mWorld->getSim().getNow())));
  }
  // Keys held when the menu opened or closed neither drive nor steer on.
  mKeys.release();
}

void GameLayer::watchReplay() {
  const auto& best = provenBest();
  if (!best) {
    return;
  }
  mKeys.release();
  mWorld->getSim().restart();
  mWorld->getExhaust().clear();
  mFinishWasBest = false;
  mReplay.emplace(best->tape);
  if (mOrbit != nullptr) {
    mOrbit->setChase(true);
  }
  spdlog::info("Replay of the best run: {}", clockText(best->times.time));
}

void GameLayer::endReplay() {
  if (!mReplay) {
    return;
  }
  mReplay.reset();
  if (mOrbit != nullptr) {
    mOrbit->setChase(mApplied.chaseCamera);
  }
}

void GameLayer::fixedUpdate(float /*dt*/) {
  // The menu pauses the race: neither its clock nor its world moves on.
  if (mMenu.isOpen()) {
    return;
  }
  RaceSim& sim = mWorld->getSim();
  if (mReplay) {
    const StepEvents events = mReplay->step(sim);
    if (events.finish) {
      spdlog::info("Replay finished in {}", clockText(events.finish->times.time));
    }
    return;
  }
  // An input that drives starts the clock, a pad's held through a restart
  // too: the car never moves under its own power with the clock stopped.
  const DriveInput input = strongerInput(mKeys.input(), mGamepads->input());
  const StepEvents events = sim.step(input);
  if (events.collected && sim.getCollectedCount() == sim.getCheckpointCount()) {
    spdlog::info("All checkpoints collected!");
  }
  if (events.finish) {
    onRaceFinished(*events.finish);
  }
  if (mSettings.get().keysHint && (input.steerAngle != 0.0f || input.wheelSpeed != 0.0f)) {
    // The player has driven: the keys panel is not shown again.
    mSettings.change([](Settings& settings) { settings.keysHint = false; });
  }
}

void GameLayer::restartRace() {
  // A key held through the restart neither drives nor starts the clock:
  // both wait for the next press.
  endReplay();
  mKeys.release();
  mFreshKeyOnly = true;
  mWorld->getSim().restart();
  mWorld->getExhaust().clear();
  mFinishWasBest = false;
  spdlog::info("Race restarted.");
}

void GameLayer::recoverCar() {
  if (mReplay) {
    return; // the replay's recoveries are on its tape
  }
  mWorld->getSim().recover();
  spdlog::info("Car recovered.");
}

void GameLayer::onRaceFinished(const RaceFinish& finish) {
  spdlog::info("Finished in {}", clockText(finish.times.time));
  const std::optional<double> author = mCourses[mCourse].authorTime;
  const Medal medal = author ? medalFor(finish.times.time, *author) : Medal::None;
  if (author) {
    spdlog::info("Medal: {}", medalName(medal));
  }
  // Only against the best run once it is proven (a finish within the first
  // moment of a start waits for that).
  collectRecords(true);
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
  run.medal = medal;
  mFinishWasBest = mRecords->offer(std::move(run));
  if (mFinishWasBest) {
    spdlog::info("New best time: {}", clockText(finish.times.time));
  }
}

const GhostFrame* GameLayer::ghostPose() {
  const Race& race = mWorld->getSim().getRace();
  // The player's best run, or the author's until there is one.
  const GhostTrack* track = provenBest() ? &provenBest()->ghost
                            : mAuthorRun  ? &mAuthorRun->ghost
                                          : nullptr;
  if (!mApplied.ghost || mReplay || race.getState() != RaceState::Running || track == nullptr) {
    return nullptr;
  }
  const auto pose = track->at(race.getElapsedSeconds());
  if (!pose) {
    return nullptr;
  }
  mGhostPose = *pose;
  return &mGhostPose;
}

void GameLayer::buildOverlay() {
  const RaceSim& sim = mWorld->getSim();
  RaceHudContent hud = raceHudContent(sim.getRace(), sim.getNow(), mFinishWasBest, mCourses[mCourse].authorTime);
  if (mReplay) {
    hud.banner = "Replay";
  }
  drawRaceHud(hud);
  if (mMenu.isOpen()) {
    drawPlayerMenu(mMenu, mMenu.items(menuState(), mSettings.get()));
  } else if (mSettings.get().keysHint && !sim.getRace().isStarted()) {
    drawKeysHint();
  }
}

void GameLayer::update(float /*dt*/) {
  if (mSettingsChanged) {
    mSettingsChanged = false;
    applySettings(mSettings.get());
  }
  mGamepads->update();
  ++mUpdatesSinceLoad;
  collectRecords(false);
  collectAuthorRun();
  // Start opens and closes the menu as P does, and Back recovers the car as
  // Backspace does.
  const PadPresses presses = mGamepads->takePresses();
  if (presses.menu) {
    toggleMenu();
  }
  if (presses.recover) {
    recoverCar();
  }
  mSound->update(mWorld->getSim());
}

void GameLayer::onFrameTime(float seconds) {
  if (mApplied.quality != Quality::Auto) {
    return;
  }
  if (const auto scale = mAutoScale.addFrame(seconds)) {
    mTargets->setResolutionScale(*scale);
    spdlog::info("Quality: Auto (scale {:.2f})", *scale);
  }
}

void GameLayer::onSwapchainRecreated(vk::Extent2D /*extent*/) {
  // The first frames at a new size are slow for reasons of their own.
  mAutoScale.settle();
}

// Runs between frames (the constructor, an update, a new swapchain), so the
// shadow map's new tiles reach the next frame's light-space block and what
// the last frame used can be released.
void GameLayer::applySettings(const Settings& settings) {
  const Settings before = std::exchange(mApplied, settings);
  const bool qualityChanged = !mQualityApplied || settings.quality != before.quality;
  mQualityApplied = true;
  mRenderQuality = renderQuality(settings.quality, mCpuDevice);
  if (ShadowMap* shadowMap = mScene->getShadowMap()) {
    shadowMap->setTileSize(mRenderQuality.shadowTileSize);
    shadowMap->setCascadeCount(mRenderQuality.shadowCascades);
  }
  if (settings.quality == Quality::Auto) {
    // Auto starts at its choice's scale when chosen, and otherwise keeps
    // the scale it holds.
    if (qualityChanged) {
      mAutoScale.restart(mRenderQuality.resolutionScale);
      spdlog::info("Quality: Auto (scale {:.2f})", mAutoScale.getScale());
    }
    mTargets->setResolutionScale(mAutoScale.getScale());
  } else {
    if (qualityChanged) {
      spdlog::info("Quality: {}", qualityName(settings.quality));
    }
    mTargets->setResolutionScale(mRenderQuality.resolutionScale);
  }
  mWorld->getTerrain().setTessellationFactor(settings.tessellationFactor * mRenderQuality.tessellationScale);
  if (mOrbit != nullptr && !mReplay) {
    mOrbit->setChase(settings.chaseCamera);
  }
}

void GameLayer::render(const rhi::Frame& frame) { mRenderer.render(frame, *mWorld, ghostPose()); }

void GameLayer::renderWindowPass(const rhi::Frame& frame) { mRenderer.renderWindowPass(frame, *mWorld); }

} // namespace tarvik
