/*
 * Bounds the frame time, counts the fixed steps it pays for and spaces out retries.
 */
#include "base/FixedStep.hpp"

#include <algorithm>

namespace ovra {

namespace {
constexpr int kFirstSkipWaitMs = 5;
constexpr int kLongestSkipWaitMs = 50;
} // namespace

// A NaN fails both comparisons and comes out as 0.
float clampFrameTime(float dt) { return dt > kMaxFrameTime ? kMaxFrameTime : std::max(0.0f, dt); }

int skippedFrameWaitMs(int skipped) {
  if (skipped <= 1) {
    return 0;
  }
  int wait = kFirstSkipWaitMs;
  // Skips 2 to 6 wait 5, 10, 20, 40 and 50 ms, the last cut from 80.
  for (int i = 2; i < skipped && wait < kLongestSkipWaitMs; ++i) {
    wait *= 2;
  }
  return std::min(wait, kLongestSkipWaitMs);
}

int FixedStepAccumulator::advance(float clampedDt) {
  mAccumulator += clampedDt;
  int steps = 0;
  while (mAccumulator >= kFixedStep) {
    mAccumulator -= kFixedStep;
    ++steps;
  }
  return steps;
}

} // namespace ovra
