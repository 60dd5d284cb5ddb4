#include "base/FixedStep.hpp"

#include <algorithm>

namespace ovra {

float clampFrameTime(float dt) { return dt > kMaxFrameTime ? kMaxFrameTime : std::max(0.0f, dt); }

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
