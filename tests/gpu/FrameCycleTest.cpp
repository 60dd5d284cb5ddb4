/*
 * Drives the Vulkan context through whole frames on a headless window and checks frame slots,
 * swapchain image states, immediate submission and resizing. A frame runs from beginFrame through
 * the transitions to attachment and present states to endFrame. The FrameCycle tests share one
 * context, so image states and the current slot carry over from test to test, while the resize
 * test makes its own window and context.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "support/HeadlessWindow.hpp"
#include "support/LogCapture.hpp"

namespace ovra {
namespace {

class FrameCycle : public ::testing::Test {
protected:
  static void SetUpTestSuite() { sContext = test::makeHeadlessContext(); }
  static void TearDownTestSuite() { sContext.reset(); }

  // One empty frame: the image goes to the attachment state and back to
  // present, as the application does around the layers.
  static rhi::Frame emptyFrame() {
    // EXPECT is used because the ASSERT macros return without a value, which a function returning
    // a Frame can't do.
    auto frame = test::beginFrame(*sContext);
    EXPECT_TRUE(frame.has_value());
    rhi::Swapchain* swapchain = sContext->getSwapchain();
    for (const auto& state : {rhi::kColorAttachmentState, rhi::kPresentState}) {
      const auto barrier = swapchain->transitionImage(frame->imageIndex, state);
      vk::DependencyInfo dependency{};
      dependency.imageMemoryBarrierCount = 1;
      dependency.pImageMemoryBarriers = &barrier;
      frame->commandBuffer.pipelineBarrier2(dependency);
    }
    // Copied before endFrame takes the frame, for callers that compare its indices; the command
    // buffer in the copy must not be recorded into any more.
    rhi::Frame copy = *frame;
    sContext->endFrame(*frame);
    return copy;
  }

  static inline std::shared_ptr<rhi::VulkanContext> sContext;
};

TEST_F(FrameCycle, ContextChoosesLavapipeAndSizesSlotsFromTheImages) {
  // llvmpipe is the name under which Mesa's software driver, lavapipe, reports its device.
  EXPECT_NE(sContext->getDevice()->getName().find("llvmpipe"), std::string::npos);
  const rhi::Swapchain* swapchain = sContext->getSwapchain();
  EXPECT_GE(swapchain->getImageCount(), 2u);
  EXPECT_EQ(sContext->getFrameCount(), swapchain->getImageCount());
  EXPECT_EQ(swapchain->getExtent().width, 1280u);
  EXPECT_EQ(swapchain->getExtent().height, 720u);
}

TEST_F(FrameCycle, FrameIndicesCycleThroughEverySlot) {
  const uint32_t slots = sContext->getFrameCount();
  // With three slots this makes seven frames, indexed 0, 1, 2, 0, 1, 2, 0, so each slot is reused
  // at least once. Counting from 0 relies on no earlier frame having been begun on the shared
  // context. The image index is only bounded, since the order in which images are acquired is up
  // to the presentation engine.
  for (uint32_t i = 0; i < 2 * slots + 1; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const rhi::Frame frame = emptyFrame();
    EXPECT_EQ(frame.frameIndex, i % slots);
    EXPECT_LT(frame.imageIndex, sContext->getSwapchain()->getImageCount());
    // Fences start signalled and endFrame drains the queue, so no wait blocks.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

TEST_F(FrameCycle, FirstTransitionStartsFromUndefined) {
  // Frames of earlier tests leave images in the present state; a rebuilt swapchain starts them all
  // as undefined again.
  sContext->recreateSwapchain();
  rhi::Swapchain* swapchain = sContext->getSwapchain();
  for (uint32_t i = 0; i < swapchain->getImageCount(); ++i) {
    EXPECT_EQ(swapchain->getImageState(i).layout, vk::ImageLayout::eUndefined);
  }
  auto frame = test::beginFrame(*sContext);
  ASSERT_TRUE(frame.has_value());
  // transitionImage updates the tracked state as soon as it returns the barrier, before anything
  // is recorded. That is why the present barrier below already starts from the attachment layout.
  const auto barrier = swapchain->transitionImage(frame->imageIndex, rhi::kColorAttachmentState);
  EXPECT_EQ(barrier.oldLayout, vk::ImageLayout::eUndefined);
  EXPECT_EQ(barrier.newLayout, vk::ImageLayout::eColorAttachmentOptimal);
  EXPECT_EQ(barrier.srcStageMask, vk::PipelineStageFlags2{});
  const auto present = swapchain->transitionImage(frame->imageIndex, rhi::kPresentState);
  EXPECT_EQ(present.oldLayout, vk::ImageLayout::eColorAttachmentOptimal);
  EXPECT_EQ(present.srcAccessMask,
            vk::AccessFlagBits2::eColorAttachmentRead | vk::AccessFlagBits2::eColorAttachmentWrite);
  // Recorded in the order they were made, because the second barrier's old layout is the first
  // one's new layout.
  for (const auto& b : {barrier, present}) {
    vk::DependencyInfo dependency{};
    dependency.imageMemoryBarrierCount = 1;
    dependency.pImageMemoryBarriers = &b;
    frame->commandBuffer.pipelineBarrier2(dependency);
  }
  sContext->endFrame(*frame);
}

TEST_F(FrameCycle, SubmitImmediateRunsTheRecordingAndWaits) {
  bool recorded = false;
  sContext->submitImmediate([&](const vk::CommandBuffer& cmd) {
    // The handle converts to true when it is not null, so the flag shows both that the callback
    // ran and that it got a real command buffer.
    recorded = static_cast<bool>(cmd);
  });
  EXPECT_TRUE(recorded);
}

// Something outside resized the window: the next frame is drawn on a
// swapchain of the new size, the frame slots stay as they were, and the
// rebuild is counted and logged.
TEST(FrameCycleResize, SwapchainFollowsTheWindowsSize) {
  auto window = std::make_shared<test::HeadlessWindow>();
  auto context = test::makeHeadlessContext(window);
  const uint32_t slots = context->getFrameCount();
  // Covers shrinking, growing, the smallest extent that isn't empty, and the return to the usual
  // size.
  const vk::Extent2D sizes[] = {{640, 360}, {1920, 1080}, {1, 1}, {1280, 720}};
  for (const vk::Extent2D size : sizes) {
    const test::LogCapture log;
    // Read before the request, so the comparison below shows that one request leads to exactly one
    // rebuild.
    const uint64_t revision = context->getSwapchainRevision();
    window->setSize(size);
    context->requestSwapchainRecreation();
    auto frame = test::beginFrame(*context);
    ASSERT_TRUE(frame.has_value()) << frame.error();
    EXPECT_EQ(context->getSwapchain()->getExtent(), size);
    EXPECT_EQ(context->getSwapchainRevision(), revision + 1);
    EXPECT_EQ(context->getFrameCount(), slots);
    EXPECT_LT(frame->frameIndex, slots);
    EXPECT_EQ(log.count(spdlog::level::info, fmt::format("Swapchain recreated: {}x{}", size.width, size.height)), 1u);
    // Fetched after beginFrame, so the transitions go to the rebuilt swapchain.
    rhi::Swapchain* swapchain = context->getSwapchain();
    for (const auto& state : {rhi::kColorAttachmentState, rhi::kPresentState}) {
      const auto barrier = swapchain->transitionImage(frame->imageIndex, state);
      vk::DependencyInfo dependency{};
      dependency.imageMemoryBarrierCount = 1;
      dependency.pImageMemoryBarriers = &barrier;
      frame->commandBuffer.pipelineBarrier2(dependency);
    }
    context->endFrame(*frame);
  }
}

} // namespace
} // namespace ovra
