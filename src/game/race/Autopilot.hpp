#pragma once
// A simple driver for the race simulation: full lock towards the next
// checkpoint when it lies more than a little to one side, full throttle
// always, and a short reverse with the wheels turned the other way when the
// car has made no progress for a while (a trunk or a slope in the way). It
// reads only the simulation's state, so its runs are as repeatable as the
// simulation's.

#include "game/race/DriveInput.hpp"

namespace tarvik {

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

} // namespace tarvik
