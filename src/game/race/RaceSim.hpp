#pragma once
// The race as a simulation with nothing drawn: the physics world with the
// course's ground and trunks, the car's physics, the checkpoints and the
// race's rules, advanced one fixed step at a time with the step's drive
// input. Nothing inside a step reads a clock or a frame time: the race's
// time is the number of steps, so the same inputs give the same run, bit for
// bit, whatever the frame rate. The game draws what it holds; tools and
// tests step it without a window.

#include <Jolt/Jolt.h>

#include <Jolt/Physics/Body/BodyID.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "game/course/Checkpoint.hpp"
#include "game/race/DriveInput.hpp"
#include "game/race/Ghost.hpp"
#include "game/race/Race.hpp"
#include "game/race/RunTape.hpp"
#include "game/course/CourseLayout.hpp"

namespace ovra {
class Physics;
class TerrainPhysics;
} // namespace ovra

namespace tarvik {

class VehiclePhysics;

/// The simulated nanoseconds after `steps` fixed steps of 1/60 s, exact for
/// every third step and never drifting.
int64_t stepNanoseconds(uint64_t steps);

/// What one step changed that others react to.
struct StepEvents {
  bool collected = false;            ///< a checkpoint was collected in this step
  std::optional<RaceFinish> finish;  ///< the last one: the run is over
};

class RaceSim {
public:
  /// Builds the world of `course` and puts the car at its start; the
  /// layout is copied, so it need not outlive the simulation.
  explicit RaceSim(const CourseLayout& course);
  ~RaceSim();
  RaceSim(const RaceSim&) = delete;
  RaceSim& operator=(const RaceSim&) = delete;

  /// One fixed step: the input (rounded to the tape's grid) steers and
  /// drives the car, the world moves on by 1/60 s, and while the clock runs
  /// the step counts on the clock, the next checkpoint is collected when the
  /// car reaches it and the last one finishes the run. An input that drives
  /// starts a clock that has not started.
  StepEvents step(const DriveInput& input);
  /// The clock runs from the next step on; only a race that has not started
  /// starts.
  void startClock();
  /// The race from the course's start: the world as it was built (so the
  /// run that follows is the run a new simulation would give), no
  /// checkpoint collected, the clock at zero and waiting for its start.
  void restart();
  /// The car upright above the last collected checkpoint (the start before
  /// the first), facing the next one; the clock runs on.
  void recover();

  Race& getRace() { return mRace; }
  const Race& getRace() const { return mRace; }
  const std::vector<Checkpoint>& getCheckpoints() const { return mCourse.checkpoints; }
  uint64_t getCheckpointCount() const { return mCourse.checkpoints.size(); }
  uint64_t getCollectedCount() const { return mCollected; }
  /// Steps run since the course's start (the build or the last restart).
  uint64_t getStepCount() const { return mSteps; }
  /// The simulated time of the last step, nanoseconds since the course's start.
  int64_t getNow() const { return stepNanoseconds(mSteps); }
  /// The input of the last step.
  const DriveInput& getInput() const { return mInput; }
  /// The course it was built from.
  const CourseLayout& getCourse() const { return mCourse; }
  /// This run's inputs from the course's start, up to the finish.
  const RunTape& getTape() const { return mTape; }

  /// The chassis and the four wheels as they stand now.
  GhostFrame pose() const;
  const VehiclePhysics& getCar() const { return *mCar; }

private:
  void buildWorld();
  void destroyWorld();

  CourseLayout mCourse;
  std::unique_ptr<ovra::Physics> mPhysics;
  std::unique_ptr<ovra::TerrainPhysics> mGround;
  std::vector<JPH::BodyID> mTrunks;
  std::unique_ptr<VehiclePhysics> mCar;
  Race mRace;
  uint64_t mCollected = 0;
  uint64_t mSteps = 0;
  DriveInput mInput;
  RunTape mTape;
  bool mRecovered = false; ///< the car was put back since the last step
};

} // namespace tarvik
