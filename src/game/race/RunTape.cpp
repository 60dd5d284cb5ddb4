/*
 * Rounds drive input to whole grid steps and back, and packs a run's steps into stretches of equal
 * input, either step by step or from finished parts.
 */
#include "game/race/RunTape.hpp"

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {
int16_t onGrid(float value, float full) {
  const float steps = std::round(value / full * float(kInputGrid));
  // Half of full gives 128. Clamping comes before the cast, as a float outside int16_t's range has
  // no defined conversion.
  return static_cast<int16_t>(std::clamp(steps, float(-kInputGrid), float(kInputGrid)));
}
} // namespace

TapeInput toTape(const DriveInput& input) {
  return {onGrid(input.steerAngle, kFullLock), onGrid(input.wheelSpeed, kFullSpin)};
}

// A power-of-two grid: full lock and full spin come back exactly.
DriveInput fromTape(const TapeInput& input) {
  return {float(input.steer) * (kFullLock / float(kInputGrid)), float(input.spin) * (kFullSpin / float(kInputGrid))};
}

void RunTape::add(const TapeInput& input, bool recover) {
  if (full()) {
    return;
  }
  // A recovery opens a new stretch even for equal input, since the flag belongs to a stretch's
  // first step.
  if (!recover && !mStretches.empty() && mStretches.back().input == input) {
    ++mStretches.back().steps;
  } else {
    mStretches.push_back({1, input, recover});
  }
  ++mSteps;
}

bool RunTape::assign(std::vector<TapeStretch> stretches, uint64_t start) {
  uint64_t steps = 0;
  for (const TapeStretch& stretch : stretches) {
    if (stretch.steps == 0) {
      return false;
    }
    steps += stretch.steps;
    if (steps > kMaxSteps) {
      return false;
    }
  }
  if (start != kNotStarted && start > steps) {
    return false;
  }
  // Stored only after the checks, so a refusal leaves the tape unchanged.
  mStretches = std::move(stretches);
  mSteps = steps;
  mStart = start;
  return true;
}

} // namespace tarvik
