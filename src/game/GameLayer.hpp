#pragma once
// The game's one layer: holds the course's world (built and rebuilt as a
// unit), steps its race simulation at the fixed rate with the player's drive
// input, turns keys and pads into that input and into restarts and
// recoveries, follows the settings it is told of, and records the main pass
// into the frame's targets.

#include <memory>

#include "app/ILayer.hpp"
#include "base/Settings.hpp"
#include "game/course/CourseCatalog.hpp"
#include "game/course/CourseWorld.hpp"
#include "game/input/DriveKeys.hpp"
#include "game/race/Ghost.hpp"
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
struct RaceFinish;

class GameLayer final : public ovra::ILayer {
public:
  /// Toggles the chase camera (kept in the settings).
  static constexpr SDL_Scancode kChaseCameraKey = SDL_SCANCODE_C;

  /// Builds the first course's world into `scene`, to be drawn into
  /// `targets`. The scene and the settings must outlive the layer.
  GameLayer(std::shared_ptr<ovra::rhi::VulkanContext> context, ovra::Scene& scene, ovra::SettingsStore& settings,
            std::shared_ptr<ovra::FrameTargets> targets, const CourseInfo& course = defaultCourse());
  ~GameLayer() override;

  void onEvent(const SDL_Event& event) override;
  /// One step of the race with the drive input of the keys and pads held.
  void fixedUpdate(float dt) override;
  /// Reads the gamepads, applies the settings changed since the last frame
  /// and passes the race to the sound.
  void update(float dt) override;
  void render(const ovra::rhi::Frame& frame) override;
  void renderPostPass(const ovra::rhi::Frame& frame) override;
  void renderOverlay() override;

  /// R: the race from the start in any state. The car falls at the spawn
  /// point as at start, the checkpoints and the clock start over (the clock
  /// waits for the next key press), the exhaust is cleared.
  void restartRace();
  /// Backspace: the car upright and at rest above the last collected
  /// checkpoint (the spawn point before the first), facing the next one. The
  /// clock runs on.
  void recoverCar();
  /// Replaces the course's world with one built from `course`, with the
  /// queue idle; the race starts over on it. A course without an author
  /// time gets one from the autopilot's run, logged.
  void loadCourse(const CourseInfo& course);

  CourseWorld& getWorld() const { return *mWorld; }
  /// The course being raced, with its author time.
  const CourseInfo& getCourse() const { return mCourse; }

private:
  void applySettings(const ovra::Settings& settings);
  void attachCamera();
  void onRaceFinished(const RaceFinish& finish);
  /// The best run's ghost at the clock's time, when it is to be shown.
  const GhostFrame* ghostPose();

  std::shared_ptr<ovra::rhi::VulkanContext> mContext;
  CourseInfo mCourse;
  ovra::Scene* mScene = nullptr;
  ovra::SettingsStore& mSettings;
  ovra::SettingsStore::Subscription mSettingsSubscription;
  /// Settings told of while a frame was being recorded, applied at the next
  /// update: what the recorded frame uses must live until it is drawn.
  bool mSettingsChanged = false;
  ovra::Settings mApplied;
  ovra::OrbitCamera* mOrbit = nullptr;
  std::shared_ptr<ovra::FrameTargets> mTargets;
  std::unique_ptr<GamepadDrive> mGamepads;
  std::unique_ptr<GameSound> mSound;
  ovra::RenderQuality mRenderQuality = ovra::renderQuality(ovra::Quality::Full);

  std::unique_ptr<CourseWorld> mWorld;
  DriveKeys mKeys;
  bool mFreshKeyOnly = false; ///< after a restart: repeated key-downs do not start the clock

  std::unique_ptr<RecordsFile> mRecords;
  GhostFrame mGhostPose;                ///< where the ghost is drawn this frame
  bool mFinishWasBest = false;          ///< the finish panel's "New best time!"
};

} // namespace tarvik
