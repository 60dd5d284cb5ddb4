#pragma once
// The game's one layer: an adapter between the application's frame and the
// game's parts. It holds the course's world (built and rebuilt as a unit) and
// the race session on it, feeds the session the keys and pads, hands menu
// events to the menu's controller and its commands to the session, and draws
// what the world and the session hold. What each part does lives in the
// part: the race's rules in RaceSession, the menu in MenuController, the
// picture's quality in QualityController.

#include <expected>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "scene/ILayer.hpp"
#include "base/Settings.hpp"
#include "game/course/CourseCatalog.hpp"
#include "game/world/CourseWorld.hpp"
#include "game/input/DriveKeys.hpp"
#include "game/menu/MenuController.hpp"
#include "game/WorldRenderer.hpp"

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
class QualityController;
class RaceSession;

class GameLayer final : public ovra::ILayer {
public:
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
  void fixedUpdate(float dt) override;
  void onFrameTime(float seconds) override;
  void update(float dt) override;
  /// The race's lines, the menu or the keys panel, built before the frame
  /// is recorded.
  void buildOverlay() override;
  /// The world's main pass and the outlines over it (WorldRenderer).
  void render(const ovra::rhi::Frame& frame) override;
  /// The race's clock and counter, over the finished picture.
  void renderWindowPass(const ovra::rhi::Frame& frame) override;
  void onSwapchainRecreated(vk::Extent2D extent) override;

private:
  /// Replaces the course's world with the one of `courses[index]`, with the
  /// queue idle; the race starts over on it. `making`, when valid, is that
  /// course's making begun earlier.
  void loadCourse(std::size_t index, CourseMaking making = {});
  void onSettings(const ovra::Settings& now, const ovra::Settings& before);
  void onMenuCommand(const MenuCommand& command);
  MenuState menuState() const;
  void toggleMenu();
  /// Closes the menu for what one of its lines does next.
  void leaveMenu();
  void restartRace();
  void watchReplay();
  void attachCamera();

  std::shared_ptr<ovra::rhi::VulkanContext> mContext;
  ovra::Scene& mScene;
  ovra::SettingsStore& mSettings;
  std::filesystem::path mRecordsFolder;
  std::shared_ptr<ovra::FrameTargets> mTargets;
  WorldRenderer mRenderer;
  ovra::OrbitCamera* mOrbit = nullptr; ///< the scene's camera, when it is an orbit camera
  std::unique_ptr<GamepadDrive> mGamepads;
  std::unique_ptr<GameSound> mSound;
  std::unique_ptr<QualityController> mQuality;

  std::vector<CourseInfo> mCourses;
  std::size_t mCourse = 0; ///< the index of the course raced
  std::unique_ptr<CourseWorld> mWorld;
  std::unique_ptr<RaceSession> mSession; ///< on mWorld's simulation: goes before it
  DriveKeys mKeys;
  MenuController mMenu;
  MenuState mMenuState; ///< the courses' best times, read when the menu opens
  /// Settings the frame reads, kept as they are told.
  bool mKeysHint = true;
  bool mGhost = true;
  bool mChaseCamera = false;
  ovra::SettingsStore::Subscription mSettingsSubscription;
};

} // namespace tarvik
