#pragma once
// The game's one layer: holds the course's world (built and rebuilt as a
// unit), steps its race simulation at the fixed rate with the player's drive
// input, turns keys and pads into that input and into restarts and
// recoveries, follows the settings it is told of, and records the main pass
// into the frame's targets.

#include <expected>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ILayer.hpp"
#include "base/Settings.hpp"
#include "game/course/CourseCatalog.hpp"
#include "game/course/CourseWorld.hpp"
#include "game/input/DriveKeys.hpp"
#include "game/menu/PlayerMenu.hpp"
#include "game/race/Autopilot.hpp"
#include "game/race/Ghost.hpp"
#include "game/race/TapePlayer.hpp"
#include "game/WorldRenderer.hpp"
#include "scene/AutoScale.hpp"
#include "scene/RenderQuality.hpp"

namespace ovra {
class FrameTargets;
class OrbitCamera;
class Scene;
namespace rhi {
class VulkanContext;
} // namespace rhi
} // namespace ovra

namespace tarvik {

class GameSound;
class GamepadDrive;
class RecordsFile;
struct RaceRecord;
struct RaceFinish;

class GameLayer final : public ovra::ILayer {
public:
  /// Toggles the chase camera (kept in the settings).
  static constexpr SDL_Scancode kChaseCameraKey = SDL_SCANCODE_C;

  /// What `makeCourse` makes, on whichever thread it runs.
  using CourseMaking = std::future<std::expected<CourseMakings, std::string>>;

  /// Builds the world of `courses[first]` into `scene`, to be drawn into
  /// `targets`; the records are kept in `recordsFolder`. The scene and the
  /// settings must outlive the layer. `firstMaking`, when valid, is the
  /// making of that first course, begun ahead of the layer.
  GameLayer(std::shared_ptr<ovra::rhi::VulkanContext> context, ovra::Scene& scene, ovra::SettingsStore& settings,
            std::shared_ptr<ovra::FrameTargets> targets, std::filesystem::path recordsFolder = ".",
            std::vector<CourseInfo> courses = {defaultCourse()}, std::size_t first = 0,
            CourseMaking firstMaking = {});
  ~GameLayer() override;

  void onEvent(const SDL_Event& event) override;
  /// One step of the race with the drive input of the keys and pads held.
  void fixedUpdate(float dt) override;
  /// Under the Auto quality, the frame's duration moves the 3D passes'
  /// resolution scale (see AutoScale).
  void onFrameTime(float seconds) override;
  /// Reads the gamepads, applies the settings changed since the last frame
  /// and passes the race to the sound.
  void update(float dt) override;
  /// The world's main pass and the outlines over it (WorldRenderer).
  void render(const ovra::rhi::Frame& frame) override;
  /// The race's clock and counter, over the finished picture.
  void renderWindowPass(const ovra::rhi::Frame& frame) override;
  void buildOverlay() override;
  void onSwapchainRecreated(vk::Extent2D extent) override;

  /// R: the race from the start in any state. The car falls at the spawn
  /// point as at start, the checkpoints and the clock start over (the clock
  /// waits for the next key press), the exhaust is cleared.
  void restartRace();
  /// Backspace: the car upright and at rest above the last collected
  /// checkpoint (the spawn point before the first), facing the next one. The
  /// clock runs on.
  void recoverCar();
  /// Replaces the course's world with the one of `courses[index]`, with the
  /// queue idle; the race starts over on it. `making`, when valid, is that
  /// course's making begun earlier.
  void loadCourse(std::size_t index, CourseMaking making = {});
  /// Opens the menu (pausing the race) or closes it (going on).
  void toggleMenu();
  /// Plays the best run of the course from its tape, with the chase camera.
  void watchReplay();

  bool isPaused() const { return mMenu.isOpen(); }
  bool isReplaying() const { return mReplay.has_value(); }

  CourseWorld& getWorld() const { return *mWorld; }
  /// The course being raced, with its author time once known.
  const CourseInfo& getCourse() const { return mCourses[mCourse]; }

private:
  void applySettings(const ovra::Settings& settings);
  void onMenuCommand(const MenuCommand& command);
  /// Feeds the menu the keys, pad buttons and mouse while it is open;
  /// true when the event was the menu's.
  bool menuEvent(const SDL_Event& event);
  MenuState menuState() const;
  /// Reads every course's best time and medal for the menu's course list.
  void refreshMenuCourses();
  /// Takes the course's records once their proof is done (at once when
  /// `wait`): the best time, and the author's run when it is needed.
  void collectRecords(bool wait);
  /// The course's best run once its records are taken; none before.
  const std::optional<RaceRecord>& provenBest() const;
  /// Starts the author's run when it is due, and takes it once it has been
  /// driven beside the game.
  void collectAuthorRun();
  void endReplay();
  void attachCamera();
  void onRaceFinished(const RaceFinish& finish);
  /// The best run's ghost at the clock's time, when it is to be shown.
  const GhostFrame* ghostPose();

  std::shared_ptr<ovra::rhi::VulkanContext> mContext;
  ovra::Scene* mScene = nullptr;
  ovra::SettingsStore& mSettings;
  std::filesystem::path mRecordsFolder;
  ovra::SettingsStore::Subscription mSettingsSubscription;
  /// Settings told of while a frame was being recorded, applied at the next
  /// update: what the recorded frame uses must live until it is drawn.
  bool mSettingsChanged = false;
  ovra::Settings mApplied;
  ovra::OrbitCamera* mOrbit = nullptr;
  std::shared_ptr<ovra::FrameTargets> mTargets;
  WorldRenderer mRenderer;
  std::unique_ptr<GamepadDrive> mGamepads;
  std::unique_ptr<GameSound> mSound;
  bool mCpuDevice = false; ///< the device rasterizes on the CPU (lavapipe)
  bool mQualityApplied = false;
  ovra::RenderQuality mRenderQuality = ovra::renderQuality(ovra::Quality::Full, false);
  ovra::AutoScale mAutoScale{1.0f};

  std::unique_ptr<CourseWorld> mWorld;
  DriveKeys mKeys;
  bool mFreshKeyOnly = false; ///< after a restart: repeated key-downs do not start the clock

  std::unique_ptr<RecordsFile> mRecords;
  std::future<void> mRecordsLoading; ///< the records' load and proof, beside the game
  bool mRecordsDue = false;          ///< whether that load is still to start
  bool mRecordsLoaded = false;       ///< whether mRecords may be read
  GhostFrame mGhostPose;                ///< where the ghost is drawn this frame
  bool mFinishWasBest = false;          ///< the finish panel's "New best time!"

  std::vector<CourseInfo> mCourses;
  std::size_t mCourse = 0;              ///< the index of the course raced
  /// Frames drawn on a new course before the work beside them starts: the
  /// records' proof, then the author's run.
  static constexpr unsigned kUpdatesBeforeSideWork = 3;
  unsigned mUpdatesSinceLoad = 0;
  /// The author's run, driven by the autopilot beside the game when its
  /// time or its ghost is needed.
  std::unique_ptr<CourseLayout> mAuthorRunDue; ///< the course of a run not started yet
  std::future<AutopilotRun> mAuthorRunning;
  std::optional<AutopilotRun> mAuthorRun; ///< only a run that finished
  PlayerMenu mMenu;
  MenuState mMenuState;                 ///< the courses' best times, read when the menu opens
  std::optional<TapePlayer> mReplay;    ///< the best run being watched
};

} // namespace tarvik
