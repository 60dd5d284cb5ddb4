#pragma once
// Everything that belongs to one course, built and destroyed as a unit: the
// race simulation (ground body, trunks, car physics, rules), the drawn
// terrain, and the game objects that draw the course and the race (car,
// exhaust, trees, checkpoints, clock, ghost car). Destroying it takes all of
// that out of the scene again, so another course can be built in its place
// without restarting the program.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "game/course/CourseLayout.hpp"
#include "game/course/WorldMaps.hpp"
#include "game/race/RaceSim.hpp"
#include "scene/Terrain.hpp"

namespace ovra {
class Scene;
namespace rhi {
class VulkanContext;
}
} // namespace ovra

namespace tarvik {

class Checkpoints;
class Exhaust;
class GhostCar;
class Timer;
class Trees;
class Vehicle;

/// What a course's world is made from that needs no GPU and no window: its
/// maps and the terrain's surface textures decoded, the layout, and the race
/// simulation. Made on any thread, so the first course can be read while the
/// window and the device come up.
struct CourseMakings {
  WorldMaps maps;
  CourseLayout layout;
  std::unique_ptr<RaceSim> sim;
  ovra::Terrain::SurfaceFiles surfaces;
  glm::vec3 sunDirection{0.0f};      ///< the scene's sun as it starts
  ovra::ShadowCasterMask sunCasters; ///< the terrain's shadow casters under it
};

/// Reads and lays out the course; the error is the whole message of the
/// fatal error that a file which cannot be read gives.
std::expected<CourseMakings, std::string> makeCourse(const CourseFiles& files);

class CourseWorld {
public:
  /// Reads the course's maps (a map that cannot be read is fatal) and builds
  /// its world into `scene`, which must outlive it.
  CourseWorld(const CourseFiles& files, std::shared_ptr<ovra::rhi::VulkanContext> context, ovra::Scene& scene);
  /// Builds the world from what `makeCourse` made.
  CourseWorld(CourseMakings makings, std::shared_ptr<ovra::rhi::VulkanContext> context, ovra::Scene& scene);
  /// Takes the course's objects and terrain out of the scene. The GPU must
  /// be done with them (the queue idle).
  ~CourseWorld();
  CourseWorld(const CourseWorld&) = delete;
  CourseWorld& operator=(const CourseWorld&) = delete;

  RaceSim& getSim() { return *mSim; }
  const RaceSim& getSim() const { return *mSim; }
  ovra::Terrain& getTerrain() const { return *mTerrain; }
  Vehicle& getVehicle() const { return *mVehicle; }
  Exhaust& getExhaust() const { return *mExhaust; }
  Trees& getTrees() const { return *mTrees; }
  Checkpoints& getCheckpoints() const { return *mCheckpoints; }
  Timer& getTimer() const { return *mTimer; }
  GhostCar& getGhostCar() const { return *mGhostCar; }
  /// The ground's heights, for whoever must stay above it (the camera).
  const GroundHeights& getGround() const;

private:
  ovra::Scene& mScene;
  std::unique_ptr<RaceSim> mSim;
  std::unique_ptr<ovra::Terrain> mTerrain;
  // The drawn objects live in the scene's object list.
  Vehicle* mVehicle = nullptr;
  Exhaust* mExhaust = nullptr;
  Trees* mTrees = nullptr;
  Checkpoints* mCheckpoints = nullptr;
  Timer* mTimer = nullptr;
  std::unique_ptr<GhostCar> mGhostCar;
};

} // namespace tarvik
