#include <array>
#include <memory>
#include <optional>

#include "base/Settings.hpp"
#include "rhi/Image.hpp"
#include "scene/EdgeDetect.hpp"
#include "scene/FrameTargets.hpp"
#include "scene/SceneTarget.hpp"
#include "support/GpuTest.hpp"

namespace ovra {
namespace {

constexpr vk::ClearColorValue kClear{std::array{0.1f, 0.15f, 0.2f, 1.0f}};

// Its own window, so a test can resize it under the swapchain.
class FrameTargetsTest : public ::testing::Test {
protected:
  void SetUp() override {
    window = std::make_shared<test::HeadlessWindow>();
    context = test::makeHeadlessContext(window);
    watch = std::make_unique<test::ValidationWatch>(context->getInstance());
    targets = std::make_unique<FrameTargets>(context);
  }
  void TearDown() override {
    targets.reset();
    for (const std::string& message : watch->take()) {
      ADD_FAILURE() << "Validation message: " << message;
    }
    watch.reset();
    context.reset();
  }

  // What the game's frame records: the main pass, the outline and, when
  // reduced, the scale-up; the window pass over the result (the clock's);
  // then the hand-over to presentation.
  void recordFrame(rhi::Frame& frame, PassSize size = PassSize::Scene) {
    targets->beginMainPass(frame, kClear, size);
    targets->endMainPass(frame);
    if (size == PassSize::Scene) {
      targets->renderPostPass(frame, OutlineSettings{.nearPlane = 0.01f, .farPlane = 512.0f});
      targets->beginWindowPass(frame);
      targets->endWindowPass(frame);
    }
    rhi::recordBarrier(frame.commandBuffer,
                       context->getSwapchain()->transitionImage(frame.imageIndex, rhi::kPresentState));
    context->endFrame(frame);
  }

  // The scene's images are the reduced target's below the window's extent,
  // the window's own at it, and the outline reads the scene's depth.
  void expectSceneAt(vk::Extent2D extent) const {
    EXPECT_EQ(targets->getSceneExtent(), extent);
    EXPECT_EQ(targets->getSceneDepth()->getExtent(), extent);
    EXPECT_EQ(targets->getOutline().getDepthImage(), targets->getSceneDepth());
    const SceneTarget* reduced = targets->getSceneTarget();
    if (extent == targets->getWindowExtent()) {
      EXPECT_EQ(reduced, nullptr);
      EXPECT_EQ(targets->getSceneDepth(), targets->getWindowDepth());
      return;
    }
    ASSERT_NE(reduced, nullptr);
    EXPECT_EQ(reduced->getColour()->getExtent(), extent);
    EXPECT_EQ(reduced->getDepth(), targets->getSceneDepth());
  }

  std::shared_ptr<test::HeadlessWindow> window;
  std::shared_ptr<rhi::VulkanContext> context;
  std::unique_ptr<test::ValidationWatch> watch;
  std::unique_ptr<FrameTargets> targets;
};

TEST_F(FrameTargetsTest, ScaleDownAndBackSwapsOnlyTheReducedTarget) {
  const std::shared_ptr<rhi::Image> windowDepth = targets->getWindowDepth();
  ASSERT_NE(windowDepth, nullptr);
  EXPECT_EQ(windowDepth->getExtent(), (vk::Extent2D{1280, 720}));

  struct Step {
    float scale;
    vk::Extent2D scene;
  };
  const Step steps[] = {{1.0f, {1280, 720}}, {0.5f, {640, 360}}, {0.75f, {960, 540}}, {1.0f, {1280, 720}}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.scale);
    targets->setResolutionScale(step.scale);
    expectSceneAt(step.scene);
    // The window's depth buffer is the debug views' and stays as it is.
    EXPECT_EQ(targets->getWindowDepth(), windowDepth);
    auto frame = test::beginFrame(*context);
    ASSERT_TRUE(frame.has_value()) << frame.error();
    recordFrame(*frame);
  }

  // The same scale again keeps the target; a window-size pass (the debug
  // renderer's) draws past it into the window's images.
  targets->setResolutionScale(0.5f);
  const SceneTarget* reduced = targets->getSceneTarget();
  targets->setResolutionScale(0.5f);
  EXPECT_EQ(targets->getSceneTarget(), reduced);
  auto frame = test::beginFrame(*context);
  ASSERT_TRUE(frame.has_value()) << frame.error();
  recordFrame(*frame, PassSize::Window);
  EXPECT_EQ(windowDepth->getState().layout, vk::ImageLayout::eDepthAttachmentOptimal);
}

TEST_F(FrameTargetsTest, SwapchainResizeRebuildsTheDepthAndTheReducedTarget) {
  targets->setResolutionScale(0.5f);
  const std::shared_ptr<rhi::Image> oldDepth = targets->getWindowDepth();

  // As the application does: the swapchain rebuilt when the frame begins,
  // the targets resized before anything is recorded.
  window->setSize({640, 480});
  context->requestSwapchainRecreation();
  auto frame = test::beginFrame(*context);
  ASSERT_TRUE(frame.has_value()) << frame.error();
  const vk::Extent2D extent = context->getSwapchain()->getExtent();
  ASSERT_EQ(extent, (vk::Extent2D{640, 480}));
  targets->resize(extent);

  EXPECT_EQ(targets->getWindowExtent(), extent);
  EXPECT_NE(targets->getWindowDepth(), oldDepth);
  EXPECT_EQ(targets->getWindowDepth()->getExtent(), extent);
  expectSceneAt({320, 240});
  recordFrame(*frame);

  targets->setResolutionScale(1.0f);
  expectSceneAt(extent);
  frame = test::beginFrame(*context);
  ASSERT_TRUE(frame.has_value()) << frame.error();
  recordFrame(*frame);
}

// The debug views' depth view draws at the window's size below a reduced
// scale: its outline must read the window's depth, and the game's next frame
// the scene's again, with the validation layer silent about the switch.
TEST_F(FrameTargetsTest, OneOutlineFollowsTheDepthItsMainPassWrote) {
  targets->setResolutionScale(0.5f);
  struct Step {
    PassSize size;
    OutlineStyle style;
  };
  for (const Step& step : {Step{PassSize::Scene, OutlineStyle::Game}, Step{PassSize::Window, OutlineStyle::Debug},
                           Step{PassSize::Scene, OutlineStyle::Game}}) {
    SCOPED_TRACE(static_cast<int>(step.size));
    auto frame = test::beginFrame(*context);
    ASSERT_TRUE(frame.has_value()) << frame.error();
    targets->beginMainPass(*frame, kClear, step.size);
    targets->endMainPass(*frame);
    targets->renderPostPass(*frame, OutlineSettings{.nearPlane = 0.01f, .farPlane = 512.0f, .style = step.style});
    const bool window = step.size == PassSize::Window;
    EXPECT_EQ(targets->getOutline().getDepthImage(), window ? targets->getWindowDepth() : targets->getSceneDepth());
    const EdgeDetectPush push = targets->getOutline().pushBlock();
    EXPECT_EQ(push.mode, window ? 1u : 0u);
    EXPECT_EQ(push.edgeColor, window ? glm::vec4(1.0f, 0.0f, 0.0f, 1.0f) : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    targets->beginWindowPass(*frame);
    targets->endWindowPass(*frame);
    rhi::recordBarrier(frame->commandBuffer,
                       context->getSwapchain()->transitionImage(frame->imageIndex, rhi::kPresentState));
    context->endFrame(*frame);
  }
}

// The threshold is set when it changes, not read per frame: other settings
// leave it alone, and a dropped subscription no longer moves it.
TEST_F(FrameTargetsTest, OutlineThresholdFollowsTheSettingWhileSubscribed) {
  SettingsStore settings(Settings{.edgeThreshold = 0.0002f});
  auto subscription = followOutlineThreshold(settings, *targets);
  EXPECT_EQ(targets->getOutline().getThreshold(), 0.0002f);

  settings.change([](Settings& s) { s.ghost = !s.ghost; });
  EXPECT_EQ(targets->getOutline().getThreshold(), 0.0002f);
  settings.change([](Settings& s) { s.edgeThreshold = 0.0003f; });
  EXPECT_EQ(targets->getOutline().getThreshold(), 0.0003f);

  subscription = {};
  settings.change([](Settings& s) { s.edgeThreshold = 0.0004f; });
  EXPECT_EQ(targets->getOutline().getThreshold(), 0.0003f);
}

} // namespace
} // namespace ovra
