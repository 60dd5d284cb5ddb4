#pragma once
// Everything that belongs to one course, built and destroyed as a unit: the
// race simulation (ground body, trunks, car physics, rules), the drawn
// terrain, and the game objects that draw the course and the race (car,
// exhaust, trees, checkpoints, clock, ghost car). Destroying it takes all of
// that out of the scene again, so another course can be built in its place
// without restarting the program.

#include <filesystem>
#include <memory>

#include "game/course/WorldMaps.hpp"

namespace ovra {
class Scene;
class Terrain;
namespace rhi {
class VulkanContext;
}
} // namespace ovra

namespace tarvik {

class Checkpoints;
class Exhaust;
class GhostCar;
class RaceSim;
class Timer;
class Trees;
class Vehicle;

class CourseWorld {
public:
  /// Reads the course's maps (a map that cannot be read is fatal) and builds
  /// its world into `scene`, which must outlive it.
  CourseWorld(const CourseFiles& files, std::shared_ptr<ovra::rhi::VulkanContext> context, ovra::Scene& scene);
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
