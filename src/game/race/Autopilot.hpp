#pragma once
// A simple driver for the race simulation: full lock towards the next
// checkpoint when it lies more than a little to one side, full throttle
// always, and a short reverse with the wheels turned the other way when the
// car has made no progress for a while (a trunk or a slope in the way). It
// reads only the simulation's state, so its runs are as repeatable as the
// simulation's.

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

/// The autopilot's run of a course from its start, the clock started at once.
struct AutopilotRun {
  RaceTimes times;
  RunTape tape;
  GhostTrack ghost; ///< the car at every step while the clock ran
};

/// Drives `course` with the autopilot in a new simulation; nothing when it
/// does not reach the finish before the tape is full.
std::optional<AutopilotRun> driveWithAutopilot(const CourseLayout& course);

} // namespace tarvik
