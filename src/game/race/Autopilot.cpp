/*
 * Steers a RaceSim from checkpoint to checkpoint and records the run. Autopilot::next is to be
 * called once per simulation step, since it advances its own timers by one fixed step at each
 * call. autopilotRun feeds its input to the simulation and gathers the tape, the ghost and the
 * counts.
 */
#include "game/race/Autopilot.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/FixedStep.hpp"
#include "game/car/VehiclePhysics.hpp"
#include "game/course/CourseLayout.hpp"
#include "game/race/RaceSim.hpp"

namespace tarvik {

namespace {
constexpr float kStraightAhead = 0.15f; // radians within which the autopilot does not steer
constexpr float kStuckSeconds = 4.0f;
constexpr float kReverseSeconds = 1.5f;
constexpr float kProgress = 0.5f; // metres nearer that count as progress
constexpr float kFar = 1e9f;
} // namespace

DriveInput Autopilot::next(const RaceSim& sim) {
  const uint64_t collected = sim.getCollectedCount();
  // With no checkpoint left the input is neutral; this also keeps the index below in range.
  if (collected >= sim.getCheckpointCount()) {
    return {};
  }
  if (collected != mTarget) {
    mTarget = collected;
    // Any distance beats this, so the first step towards a new checkpoint counts as progress and
    // restarts the stuck timer.
    mBestDistance = kFar;
  }
  glm::vec3 position(0.0f);
  glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
  sim.getCar().readChassisTransform(position, rotation);
  const glm::vec3 forward = rotation * glm::vec3(0, 0, 1);
  const glm::vec3 target = sim.getCheckpoints()[collected].position;
  const glm::vec2 toTarget(target.x - position.x, target.z - position.z);
  const float distance = glm::length(toTarget);
  // Positive when the target lies to the car's left (+x for a car facing +z).
  const float turn = std::atan2(forward.z * toTarget.x - forward.x * toTarget.y,
                                forward.x * toTarget.x + forward.z * toTarget.y);
  float steer = 0.0f;
  if (turn > kStraightAhead) {
    steer = kFullLock;
  } else if (turn < -kStraightAhead) {
    steer = -kFullLock;
  }
  if (distance < mBestDistance - kProgress) {
    mBestDistance = distance;
    mSinceProgress = 0.0f;
  } else if ((mSinceProgress += ovra::kFixedStep) > kStuckSeconds) {
    // Back out of whatever holds it, wheels turned the other way.
    mReversing = kReverseSeconds;
    mSinceProgress = 0.0f;
    // Progress is now measured from here. The timer also runs during the reverse, leaving about
    // 2.5 of the 4 seconds to get nearer.
    mBestDistance = distance;
  }
  if (mReversing > 0.0f) {
    mReversing -= ovra::kFixedStep;
    return {-steer, -kFullSpin};
  }
  return {steer, kFullSpin};
}

AutopilotRun autopilotRun(const CourseLayout& course, uint64_t stepLimit, std::stop_token stop) {
  RaceSim sim(course, kBesideGameWorkers);
  sim.startClock();
  Autopilot autopilot;
  AutopilotRun run;
  while (!run.finish && sim.getStepCount() < stepLimit && !sim.getTape().full() && !stop.stop_requested()) {
    run.finish = sim.step(autopilot.next(sim)).finish;
    run.ghost.add(sim.pose());
  }
  run.collected = sim.getCollectedCount();
  run.checkpoints = sim.getCheckpointCount();
  run.tape = sim.getTape();
  return run;
}

} // namespace tarvik
