// A surface that stays out of date (a window being dragged to a new size)
// costs frames, not the game: the acquisition's result decides between
// drawing, rebuilding and trying again, skipping the frame and failing, and
// the loop waits a little longer after each skipped frame.

#include <gtest/gtest.h>

#include "base/FixedStep.hpp"
#include "rhi/VulkanContext.hpp"

namespace ovra {
namespace {

TEST(SkippedFrame, AcquisitionResultsDecideTheStep) {
  using rhi::AcquireStep;
  struct Case {
    vk::Result result;
    int attempt;
    AcquireStep step;
  };
  constexpr int kAttempts = 2;
  const Case cases[] = {
      {vk::Result::eSuccess, 1, AcquireStep::Draw},
      {vk::Result::eSuccess, 2, AcquireStep::Draw},
      {vk::Result::eSuboptimalKHR, 1, AcquireStep::DrawThenRebuild},
      // Out of date: rebuilt once within the frame, then the frame is skipped.
      {vk::Result::eErrorOutOfDateKHR, 1, AcquireStep::Retry},
      {vk::Result::eErrorOutOfDateKHR, 2, AcquireStep::Skip},
      {vk::Result::eErrorOutOfDateKHR, 5, AcquireStep::Skip},
      // No image, nothing to draw into.
      {vk::Result::eNotReady, 1, AcquireStep::Skip},
      {vk::Result::eTimeout, 1, AcquireStep::Skip},
      // A lost device or surface stays an error whatever the attempt.
      {vk::Result::eErrorDeviceLost, 1, AcquireStep::Fail},
      {vk::Result::eErrorSurfaceLostKHR, 2, AcquireStep::Fail},
      {vk::Result::eErrorOutOfHostMemory, 1, AcquireStep::Fail},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rhi::acquireStep(c.result, c.attempt, kAttempts), c.step)
        << vk::to_string(c.result) << ", attempt " << c.attempt;
  }
}

TEST(SkippedFrame, WaitsGrowToACapAndStartAtOnce) {
  struct Case {
    int skipped;
    int waitMs;
  };
  const Case cases[] = {{0, 0}, {1, 0}, {2, 5}, {3, 10}, {4, 20}, {5, 40}, {6, 50}, {7, 50}, {1000, 50}};
  for (const Case& c : cases) {
    EXPECT_EQ(skippedFrameWaitMs(c.skipped), c.waitMs) << c.skipped << " skipped";
  }
}

} // namespace
} // namespace ovra
