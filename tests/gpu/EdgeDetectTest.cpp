/*
 * Exercises the edge detection pass on the GPU, once by drawing and once by reading its push
 * constants alone. The drawing test uploads a two-valued depth picture through a staging buffer,
 * leaves it in the state a main pass would, then records two frames with the pass between
 * beginning and ending each. The debug test draws nothing, so its depth image is left unfilled.
 * Both use the context of the shared test environment.
 */
#include <vector>

#include "scene/DepthImage.hpp"
#include "scene/EdgeDetect.hpp"
#include "rhi/Image.hpp"
#include "rhi/Buffer.hpp"
#include "support/GpuTest.hpp"

namespace ovra {
namespace {

class EdgeDetectTest : public test::GpuTest {};

TEST_F(EdgeDetectTest, GamePassStartsWithItsDefaultsAndRecordsAFrameCleanly) {
  const vk::Extent2D extent = context().getSwapchain()->getExtent();
  auto depth = createDepthImage(device(), extent, "Test-DepthBuffer");
  ASSERT_TRUE(depth.has_value());
  std::shared_ptr<rhi::Image> image = *depth;

  // A near left half against a far right half: the owner's main pass leaves
  // the image as a depth attachment.
  std::vector<float> texels(size_t{extent.width} * extent.height, 1.0f);
  // Column width / 2 is the first far one: at 1280 wide, columns 0 to 639 hold 0.5 and 640 to 1279
  // keep 1.0, which gives one vertical depth step for the pass to find.
  for (uint32_t y = 0; y < extent.height; ++y) {
    for (uint32_t x = 0; x < extent.width / 2; ++x) {
      texels[size_t{y} * extent.width + x] = 0.5f;
    }
  }
  auto created = rhi::Buffer::create({.size = texels.size() * sizeof(float),
                                     .usage = vk::BufferUsageFlagBits::eTransferSrc,
                                     .hostVisible = true,
                                     .name = "Test-Staging",
                                     .device = device()});
  ASSERT_TRUE(created.has_value());
  const std::shared_ptr<rhi::Buffer> staging = *created;
  staging->setData(texels.data(), texels.size() * sizeof(float), 0);
  const rhi::ImageState target{vk::ImageLayout::eTransferDstOptimal, vk::AccessFlagBits2::eTransferWrite,
                               vk::PipelineStageFlagBits2::eTransfer};
  const rhi::ImageState attachment{vk::ImageLayout::eDepthAttachmentOptimal,
                                   vk::AccessFlagBits2::eDepthStencilAttachmentWrite,
                                   vk::PipelineStageFlagBits2::eLateFragmentTests};
  context().submitImmediate([&](const vk::CommandBuffer& cmd) {
    // The empty source state keeps nothing of the image's earlier contents, which is fine because
    // the copy overwrites every texel.
    rhi::recordBarrier(cmd, image->barrier({}, target));
    // Row length and image height stay zero, which Vulkan reads as tightly packed rows, the layout
    // of the texel vector.
    vk::BufferImageCopy region{};
    region.imageSubresource = image->getSubresourceLayers();
    region.imageExtent = vk::Extent3D{extent.width, extent.height, 1};
    cmd.copyBufferToImage(staging->getHandle(), image->getHandle(), vk::ImageLayout::eTransferDstOptimal, 1, &region);
    rhi::recordBarrier(cmd, image->barrier(target, attachment));
  });

  EdgeDetect pass(sEnvironment->context, image, glm::vec3(0.0f), false);
  const EdgeDetectPush defaults = pass.pushBlock();
  // The constructor takes only three colour components; the fourth, 1, is the pass's own.
  EXPECT_EQ(defaults.edgeColor, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(defaults.threshold, 0.0001f);
  EXPECT_EQ(defaults.mode, 0u);
  EXPECT_EQ(defaults.nearPlane, 0.0f);
  EXPECT_EQ(defaults.farPlane, 1.0f);

  pass.setPlanes(0.01f, 512.0f);
  // Two frames: the second finds the depth image back in its attachment layout.
  for (int i = 0; i < 2; ++i) {
    auto frame = test::beginFrame(context());
    ASSERT_TRUE(frame.has_value());
    pass.render(*frame);
    // The pass leaves the swapchain image as a colour attachment, so the move to the present state
    // has to be recorded here before endFrame.
    EXPECT_EQ(context().getSwapchain()->getImageState(frame->imageIndex).layout,
              vk::ImageLayout::eColorAttachmentOptimal);
    rhi::recordBarrier(frame->commandBuffer,
                       context().getSwapchain()->transitionImage(frame->imageIndex, rhi::kPresentState));
    context().endFrame(*frame);
  }
}

TEST_F(EdgeDetectTest, DebugPassCarriesRedAndModeOne) {
  auto depth = createDepthImage(device(), {8, 8}, "Test-DebugDepth");
  ASSERT_TRUE(depth.has_value());
  EdgeDetect pass(sEnvironment->context, *depth, glm::vec3(1.0f, 0.0f, 0.0f), true);
  pass.setThreshold(0.0005f);
  const EdgeDetectPush push = pass.pushBlock();
  EXPECT_EQ(push.edgeColor, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(push.mode, 1u);
  EXPECT_EQ(push.threshold, 0.0005f);
}

} // namespace
} // namespace ovra
