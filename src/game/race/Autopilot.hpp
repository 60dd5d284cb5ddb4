#pragma once
// A simple driver for the race simulation: full lock towards the next
// checkpoint when it lies more than a little to one side, full throttle
// always, and a short reverse with the wheels turned the other way when the
// car has made no progress for a while (a trunk or a slope in the way). It
// reads only the simulation's state, so its runs are as repeatable as the
// simulation's.

#include <cstdint>
#include <optional>

#include "game/race/DriveInput.hpp"
#include "game/race/Ghost.hpp"
#include "game/race/Race.hpp"
#include "game/race/RunTape.hpp"

namespace tarvik {

struct CourseLayout;
class RaceSim;

class Autopilot {
public:
  /// The input for the next step of `sim`.
  DriveInput next(const RaceSim& sim);

private:
  float mSinceProgress = 0.0f;
  float mReversing = 0.0f;
  float mBestDistance = 1e9f;
  unsigned long long mTarget = ~0ull;
};

/// Steps the autopilot may take on a course before it is given up: ten
/// simulated minutes.
inline constexpr uint64_t kAutopilotStepLimit = 600 * 60;

/// The autopilot's run on a course, from the start with the clock running.
struct AutopilotRun {
  std::optional<RaceFinish> finish; ///< none when it gave up
  uint64_t collected = 0;           ///< checkpoints it reached
  uint64_t checkpoints = 0;         ///< of the course's
  RunTape tape;
  GhostTrack ghost; ///< the car at every step while the clock ran
};

/// Drives `course` in a simulation of its own until the finish or the step
/// limit: the same course gives the same run, to the step.
AutopilotRun autopilotRun(const CourseLayout& course, uint64_t stepLimit = kAutopilotStepLimit);

} // namespace tarvik
