#include "base/FixedStep.hpp"

#include <gtest/gtest.h>

namespace ovra {
namespace {

TEST(FixedStep, LongFrameIsClampedToSixStepsAndOneUpdate) {
  FixedStepAccumulator accumulator;
  const float dt = clampFrameTime(0.35f);
  EXPECT_FLOAT_EQ(dt, 0.1f);
  EXPECT_EQ(accumulator.advance(dt), 6);
  EXPECT_GE(accumulator.remainder(), 0.0f);
  EXPECT_LT(accumulator.remainder(), 1e-6f);
}

TEST(FixedStep, NegativeTimeCountsAsZero) {
  EXPECT_EQ(clampFrameTime(-0.5f), 0.0f);
  FixedStepAccumulator accumulator;
  EXPECT_EQ(accumulator.advance(clampFrameTime(-0.5f)), 0);
}

TEST(FixedStep, RemainderCarriesOver) {
  FixedStepAccumulator accumulator;
  // Twelve frames at 100 Hz are 0.12 s: seven steps in all, spread over the
  // frames, and what is left is below one step.
  int steps = 0;
  for (int i = 0; i < 12; ++i) {
    steps += accumulator.advance(0.01f);
  }
  EXPECT_EQ(steps, 7);
  EXPECT_LT(accumulator.remainder(), kFixedStep);
}

} // namespace
} // namespace ovra
