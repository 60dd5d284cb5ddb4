/*
 * Connects the frame loop to the race. Events reach the pads and the sound first, then an open
 * menu, then the driving keys; each fixed step merges keys and pads into one input for the
 * session, and drawing reads back what the session and the world hold. Settings changes go through
 * the store and return by onSettings, which refreshes the copies the frame reads. The session runs
 * on the world's simulation, so loadCourse replaces the two together, session first, and renews
 * the pointers into the world that the camera and the quality controller hold.
 */
#include "game/GameLayer.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <imgui.h>

#include "base/Log.hpp"
#include "base/PlayerFolders.hpp"
#include "game/QualityController.hpp"
#include "game/world/Exhaust.hpp"
#include "game/world/Vehicle.hpp"
#include "game/hud/RaceHud.hpp"
#include "game/input/GamepadDrive.hpp"
#include "game/menu/MenuView.hpp"
#include "game/race/ClockText.hpp"
#include "game/race/RaceSession.hpp"
#include "game/sound/GameSound.hpp"
#include "scene/FrameTargets.hpp"
#include "scene/OrbitCamera.hpp"
#include "scene/Scene.hpp"
#include "scene/ShadowMap.hpp"
#include "wsi/KeyMap.hpp"

using namespace ovra;

namespace tarvik {

GameLayer::GameLayer(std::shared_ptr<rhi::VulkanContext> context, Scene& scene, SettingsStore& settings,
                     std::shared_ptr<FrameTargets> targets, std::filesystem::path recordsFolder,
                     std::vector<CourseInfo> courses, std::size_t first, CourseMaking firstMaking)
    : mContext(std::move(context)), mScene(scene), mSettings(settings), mRecordsFolder(std::move(recordsFolder)),
      mTargets(std::move(targets)), mRenderer(scene, mTargets), mCourses(std::move(courses)) {
  // An empty list gets one default-made entry, so that size() - 1 below does not wrap and mCourse
  // has something to index.
  if (mCourses.empty()) {
    mCourses.emplace_back();
  }
  // The orbit camera may be parked while the free camera flies; it is the
  // same object throughout.
  mOrbit = dynamic_cast<OrbitCamera*>(scene.getCamera());
  mGamepads = std::make_unique<GamepadDrive>();
  mSound = std::make_unique<GameSound>(settings);
  const Settings& now = settings.get();
  mKeysHint = now.keysHint;
  mGhost = now.ghost;
  mChaseCamera = now.chaseCamera;
  // An index past the end falls back to the last course, so 5 with three courses gives 2, and the
  // prepared making is dropped because it was not begun for that course. This must come before
  // mQuality is made, whose terrain setter takes a pointer into mWorld.
  loadCourse(std::min(first, mCourses.size() - 1), first < mCourses.size() ? std::move(firstMaking) : CourseMaking{});
  const bool cpuDevice =
      mContext->getDevice()->getPhysicalDevice().getProperties().deviceType == vk::PhysicalDeviceType::eCpu;
  mQuality = std::make_unique<QualityController>(
      settings, cpuDevice,
      QualityController::Setters{.shadows =
                                     [shadowMap = scene.getShadowMap()](uint32_t tileSize, uint32_t cascades) {
                                       if (shadowMap != nullptr) {
                                         shadowMap->setTileSize(tileSize);
                                         shadowMap->setCascadeCount(cascades);
                                       }
                                     },
                                 .resolutionScale = [targets = mTargets.get()](float scale) {
                                   targets->setResolutionScale(scale);
                                 },
                                 .terrainDetail = [terrain = &mWorld->getTerrain()](float factor) {
                                   terrain->setTessellationFactor(factor);
                                 }});
  if (mOrbit != nullptr) {
    mOrbit->setChase(mChaseCamera);
  }
  // Subscribed last: onSettings reads mSession, and loadCourse above may itself change the
  // settings.
  mSettingsSubscription =
      settings.subscribe([this](const Settings& now, const Settings& before) { onSettings(now, before); });
}

// The session goes first because it runs on the world's simulation, and the world last, after the
// camera has dropped the lambdas that hold pointers to its car and ground.
GameLayer::~GameLayer() {
  // Work beside the game is cancelled, not waited for.
  mSession.reset();
  mSound.reset();
  mGamepads.reset();
  if (mOrbit != nullptr) {
    // The camera outlives the layer; the car it followed does not.
    mOrbit->mTargetProvider = nullptr;
    mOrbit->mHeadingProvider = nullptr;
    mOrbit->mGroundHeightProvider = nullptr;
  }
  mWorld.reset();
}

void GameLayer::loadCourse(std::size_t index, CourseMaking making) {
  // Done while mCourse still names the old course, so the time lands in that course's entry.
  if (mSession) {
    // The author time the autopilot found stays with the course.
    mCourses[mCourse].authorTime = mSession->getAuthorTime();
    mSession.reset();
  }
  if (mWorld) {
    // Frames already submitted may still use the old world's GPU resources, so they must finish
    // before it is destroyed.
    mContext->getDevice()->waitIdle();
    mWorld.reset();
  }
  mCourse = index;
  const CourseInfo& course = mCourses[mCourse];
  // get() waits if the making begun earlier is still running; without one the course is made here,
  // on the calling thread.
  auto made = making.valid() ? making.get() : makeCourse(course.files);
  if (!made) {
    fatal("{}", made.error());
  }
  mWorld = std::make_unique<CourseWorld>(std::move(*made), mContext, mScene);
  const CourseLayout& layout = mWorld->getSim().getCourse();
  spdlog::info("Course: {} ({} m, {} checkpoints)", course.name,
               std::lround(courseLength(course, layout.spawn, layout.checkpoints)), layout.checkpoints.size());
  // The setter installed before points at the terrain just destroyed. On the first load there is
  // no controller yet, and the constructor hands it its first setter.
  if (mQuality) {
    mQuality->setTerrainDetail(
        [terrain = &mWorld->getTerrain()](float factor) { terrain->setTessellationFactor(factor); });
  }
  attachCamera();
  mSession = std::make_unique<RaceSession>(
      mWorld->getSim(),
      SessionCourse{.name = course.name,
                    .authorTime = course.authorTime,
                    .recordsPath = PlayerFolders::file(mRecordsFolder, courseRecordsFileName(course.name))});
  mKeys.release();
  // The course raced last is remembered; the valley loop, the default,
  // needs no line of its own.
  if (mSettings.get().course != course.name && !(mSettings.get().course.empty() && course.name == defaultCourse().name)) {
    mSettings.change([&course](Settings& settings) { settings.course = course.name; });
  }
}

void GameLayer::onSettings(const Settings& now, const Settings& before) {
  mKeysHint = now.keysHint;
  mGhost = now.ghost;
  // Compared with the old value so that an unrelated change leaves the camera alone. During a
  // replay just the copy is updated, since watchReplay has forced the chase view; restartRace
  // applies the choice later.
  if (now.chaseCamera != before.chaseCamera) {
    mChaseCamera = now.chaseCamera;
    if (mOrbit != nullptr && !mSession->isReplaying()) {
      mOrbit->setChase(mChaseCamera);
    }
  }
}

// The lambdas capture raw pointers into the current world, so this must run again after each load.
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
    // Keeps the highest of five samples, the point itself and one on each side along x and z. A
    // height of 2.0 at the centre with 2.4, 1.9, 2.1 and 2.0 around it gives 2.4.
    for (const auto& [dx, dz] : {std::pair{kReach, 0.0f}, {-kReach, 0.0f}, {0.0f, kReach}, {0.0f, -kReach}}) {
      height = std::max(height, ground->heightAt(x + dx, z + dz));
    }
    return height;
  };
}

void GameLayer::onEvent(const SDL_Event& event) {
  mGamepads->onEvent(event);
  mSound->onEvent(event);
  if (mMenu.isOpen()) {
    // The menu edits a copy, which is stored before its command runs: choosing a course may change
    // the course setting in loadCourse, and storing the older copy afterwards would undo that.
    Settings settings = mSettings.get();
    const MenuController::Outcome outcome = mMenu.onEvent(event, menuState(), settings);
    mSettings.set(settings);
    onMenuCommand(outcome.command);
    if (outcome.taken) {
      return;
    }
  }
  mKeys.onEvent(event);
  const bool keyDown = event.type == SDL_EVENT_KEY_DOWN;
  if (keyDown && !event.key.repeat && event.key.scancode == keys::kChaseCamera) {
    mSettings.change([](Settings& settings) { settings.chaseCamera = !settings.chaseCamera; });
    spdlog::info("Chase camera: {}", mChaseCamera ? "ON" : "OFF");
  }
  if (keyDown && !event.key.repeat) {
    if (event.key.key == keys::kRestart) {
      restartRace();
    } else if (event.key.key == keys::kRecover) {
      mSession->recover();
    } else if (event.key.key == keys::kMenu) {
      toggleMenu();
    }
  }
  // Any key or pad input starts the clock but the race keys themselves.
  if (keyDown && !keys::isRaceKey(event.key.key)) {
    mSession->press(event.key.repeat);
  } else if (isGamepadDriveEvent(event)) {
    mSession->press();
  }
  mScene.onEvent(event);
}

// Lays the running session over the list read when the menu opened, so the raced course shows its
// current best rather than what its file held then.
MenuState GameLayer::menuState() const {
  MenuState state = mMenuState;
  state.currentCourse = mCourse;
  state.canReplay = mSession->getBest() != nullptr;
  if (mCourse < state.courses.size()) {
    MenuCourse& entry = state.courses[mCourse];
    entry.best.reset();
    entry.medal = Medal::None;
    if (const auto& best = mSession->getBest()) {
      const std::optional<double> author = mSession->getAuthorTime();
      entry.best = best->times.time;
      // A known author time decides the medal afresh; until there is one, the medal stored with
      // the record stands.
      entry.medal = author ? medalFor(best->times.time, *author) : best->medal;
    }
  }
  return state;
}

void GameLayer::onMenuCommand(const MenuCommand& command) {
  switch (command.type) {
  case MenuCommand::Type::None: break;
  case MenuCommand::Type::Resume: toggleMenu(); break;
  case MenuCommand::Type::Restart:
    leaveMenu();
    restartRace();
    break;
  case MenuCommand::Type::Replay:
    leaveMenu();
    watchReplay();
    break;
  case MenuCommand::Type::ChooseCourse:
    leaveMenu();
    // Choosing the course already raced, or an index out of range, restarts the race without
    // rebuilding the world.
    if (command.course != mCourse && command.course < mCourses.size()) {
      loadCourse(command.course);
    } else {
      restartRace();
    }
    break;
  case MenuCommand::Type::Quit: {
    // Only queued: the call returns with the layer intact, which matters because it runs inside
    // onEvent.
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
    break;
  }
  }
}

void GameLayer::toggleMenu() {
  const RaceSim& sim = mSession->getSim();
  const std::string clock = clockText(sim.getRace().clockAt(sim.getNow()));
  if (mMenu.isOpen()) {
    mMenu.close();
    spdlog::info("Menu closed; the race goes on at {}.", clock);
  } else {
    // Another course's best as its file says; it is proven when raced.
    mMenuState.courses.clear();
    // Entries follow the order of mCourses, which lets menuState find the raced course by mCourse.
    for (const CourseInfo& course : mCourses) {
      const auto summary = readRecordSummary(PlayerFolders::file(mRecordsFolder, courseRecordsFileName(course.name)));
      mMenuState.courses.push_back({.name = course.name,
                                    .title = course.title,
                                    .best = summary ? std::optional(summary->time) : std::nullopt,
                                    .medal = summary ? summary->medal : Medal::None});
    }
    mMenu.open();
    spdlog::info("Menu opened; the race is paused at {}.", clock);
  }
  // Read after the open or close above, so one line both pauses and resumes.
  mSession->setPaused(mMenu.isOpen());
  // Keys held when the menu opened or closed neither drive nor steer on.
  mKeys.release();
}

void GameLayer::leaveMenu() {
  mMenu.close();
  mSession->setPaused(false);
}

void GameLayer::restartRace() {
  // A key held through the restart neither drives nor starts the clock.
  mKeys.release();
  mSession->restart();
  mWorld->getExhaust().clear();
  if (mOrbit != nullptr) {
    // Brings back the player's own view after watchReplay has forced the chase camera.
    mOrbit->setChase(mChaseCamera);
  }
}

void GameLayer::watchReplay() {
  mKeys.release();
  // When no replay starts, the exhaust and the camera stay as they are; the keys are released
  // either way.
  if (!mSession->watchReplay()) {
    return;
  }
  mWorld->getExhaust().clear();
  if (mOrbit != nullptr) {
    mOrbit->setChase(true);
  }
}

void GameLayer::fixedUpdate(float /*dt*/) {
  const DriveInput input = strongerInput(mKeys.input(), mGamepads->input());
  mSession->step(input);
  // Testing mKeysHint first keeps later steps from changing the setting again once the hint is
  // off. Input given while paused or during a replay does not count as having driven.
  if (mKeysHint && !mSession->isPaused() && !mSession->isReplaying() &&
      (input.steerAngle != 0.0f || input.wheelSpeed != 0.0f)) {
    // The player has driven: the keys panel is not shown again.
    mSettings.change([](Settings& settings) { settings.keysHint = false; });
  }
}

void GameLayer::update(float /*dt*/) {
  mGamepads->update();
  mSession->update();
  // Start opens and closes the menu as P does, and Back recovers the car as
  // Backspace does.
  const PadPresses presses = mGamepads->takePresses();
  // Taken after the pads' update, and handled with the menu open too, so the same button closes
  // it.
  if (presses.menu) {
    toggleMenu();
  }
  if (presses.recover) {
    mSession->recover();
  }
  mSound->update(mSession->getSim());
}

void GameLayer::onFrameTime(float seconds) { mQuality->onFrameTime(seconds); }

void GameLayer::onSwapchainRecreated(vk::Extent2D /*extent*/) {
  // The first frames at a new size are slow for reasons of their own.
  mQuality->settle();
}

void GameLayer::buildOverlay() {
  const RaceSim& sim = mSession->getSim();
  RaceHudContent hud =
      raceHudContent(sim.getRace(), sim.getNow(), mSession->getFinishCheck(), mSession->getAuthorTime());
  if (mSession->isReplaying()) {
    hud.banner = "Replay";
  }
  drawRaceHud(hud);
  // The menu's mouse lines are where it is drawn.
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  mMenu.setWindowSize(screen.x, screen.y);
  if (mMenu.isOpen()) {
    drawPlayerMenu(mMenu.getMenu(), mMenu.getMenu().items(menuState(), mSettings.get()));
  } else if (mKeysHint && !sim.getRace().isStarted()) {
    drawKeysHint();
  }
}

void GameLayer::render(const rhi::Frame& frame) {
  // Held in a local for the whole call because the renderer gets a pointer to it; the pointer is
  // null when the setting is off or the session has no pose to give.
  const std::optional<GhostFrame> ghost = mGhost ? mSession->ghostPose() : std::nullopt;
  mRenderer.render(frame, *mWorld, ghost ? &*ghost : nullptr);
}

void GameLayer::renderWindowPass(const rhi::Frame& frame) { mRenderer.renderWindowPass(frame, *mWorld); }

} // namespace tarvik
