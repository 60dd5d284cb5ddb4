#pragma once
// The game's one layer: builds the world (physics, terrain and the game
// objects), steps the physics at the fixed rate, forwards input to the scene
// and records the main pass into the frame's targets.

#include <memory>

#include "app/ILayer.hpp"
#include "base/Settings.hpp"
#include "scene/RenderQuality.hpp"
#include "game/Ghost.hpp"

namespace ovra {
class FrameTargets;
class Scene;
class Terrain;
class Physics;
class TerrainPhysics;
namespace rhi {
class VulkanContext;
} // namespace rhi
} // namespace ovra
class Checkpoints;
class GameSound;
class GamepadDrive;
class Exhaust;
class GhostCar;
class RecordsFile;
class Timer;
class Vehicle;
struct RaceFinish;

class GameLayer final : public ovra::ILayer {
public:
  /// Toggles the chase camera (kept in the settings).
  static constexpr SDL_Scancode kChaseCameraKey = SDL_SCANCODE_C;

  explicit GameLayer(std::shared_ptr<ovra::FrameTargets> targets);
  ~GameLayer() override;

  void onEvent(const SDL_Event& event) override;
  void fixedUpdate(float dt) override;
  /// Reads the gamepads for the car, passes the race to the sound and the
  /// chase choice to the orbit camera.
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

  ovra::Terrain* getTerrain() const { return mTerrain.get(); }
  const std::shared_ptr<ovra::Physics>& getPhysics() const { return mPhysics; }

private:
  /// Follows the player's quality choice: the shadow tiles, and the
  /// resolution scale of the 3D passes.
  void applyQuality();
  void onRaceFinished(const RaceFinish& finish);
  /// The best run's ghost at the clock's time, when it is to be shown.
  const GhostFrame* ghostPose();

  ovra::Scene* mScene = nullptr;
  ovra::Settings* mSettings = nullptr;
  std::shared_ptr<ovra::rhi::VulkanContext> mContext;
  std::shared_ptr<ovra::FrameTargets> mTargets;
  std::unique_ptr<ovra::Terrain> mTerrain;
  std::shared_ptr<ovra::Physics> mPhysics;
  std::shared_ptr<ovra::TerrainPhysics> mTerrainPhysics;
  std::unique_ptr<GamepadDrive> mGamepads;
  std::unique_ptr<GameSound> mSound;
  ovra::Quality mQuality = ovra::Quality::Full;
  ovra::RenderQuality mRenderQuality = ovra::renderQuality(ovra::Quality::Full);

  // The game objects live in the scene's object list.
  Vehicle* mVehicle = nullptr;
  Exhaust* mExhaust = nullptr;
  Checkpoints* mCheckpoints = nullptr;
  Timer* mTimer = nullptr;

  std::unique_ptr<RecordsFile> mRecords;
  GhostTrack mRun;                      ///< this run so far, taken at every fixed step
  std::unique_ptr<GhostCar> mGhostCar;
  GhostFrame mGhostPose;                ///< where the ghost is drawn this frame
  bool mFinishWasBest = false;          ///< the finish panel's "New best time!"
};
