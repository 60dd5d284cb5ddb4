/*
 * Tests the choices made while bringing up Vulkan, using hand-made property structs, so no driver
 * or window is needed. A device is chosen by adding a score for its type to the score its
 * extensions earned, with failures reported as text that lists the candidates. The queue family is
 * then chosen by its flags, and the swapchain settings from the formats, present modes and limits
 * a surface reports. Each choice is a function of its arguments, so the cases can run in any
 * order.
 */
#include "rhi/DeviceSelection.hpp"
#include "rhi/Device.hpp"
#include "rhi/Swapchain.hpp"

#include <gtest/gtest.h>

namespace ovra::rhi {
namespace {

using Type = vk::PhysicalDeviceType;
constexpr int32_t kBothExtensions = 200'000; // two Required extensions present
// One extension present and one missing gives 100,000 - 10,000,000 = -9,900,000, far more than a
// device type can make up for.
constexpr int32_t kOneMissing = 100'000 - 10'000'000;

TEST(DeviceSelection, ChoosesByScore) {
  struct Case {
    const char* what;
    std::vector<DeviceCandidate> candidates;
    // Either an index into candidates, not a device handle, or the error text.
    std::expected<size_t, std::string> expected;
  };
  // The scores given here leave out the device type, which chooseDevice adds. The discrete device
  // with a missing extension ends at -9,900,000 + 1,000,000 = -8,900,000. In the tie both reach
  // 1,200,000, and handle 3 sits at index 1.
  const Case cases[] = {
      {"discrete beats integrated",
       {{1, "igpu", Type::eIntegratedGpu, kBothExtensions}, {2, "dgpu", Type::eDiscreteGpu, kBothExtensions}},
       1u},
      {"a CPU device alone is chosen", {{5, "llvmpipe", Type::eCpu, kBothExtensions}}, 0u},
      {"ties go to the lower handle",
       {{9, "b", Type::eDiscreteGpu, kBothExtensions}, {3, "a", Type::eDiscreteGpu, kBothExtensions}},
       1u},
      {"a device missing a Required extension is never chosen",
       {{1, "dgpu", Type::eDiscreteGpu, kOneMissing}},
       std::unexpected("dgpu[Type=DiscreteGpu, Score=-8900000]")},
      {"score 0 is not enough",
       {{1, "cpu", Type::eCpu, 0}, {2, "virt", Type::eVirtualGpu, 0}},
       std::unexpected("cpu[Type=Cpu, Score=0], virt[Type=VirtualGpu, Score=0]")},
      {"no devices at all", {}, std::unexpected("")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooseDevice(c.candidates), c.expected) << c.what;
  }
  EXPECT_EQ(deviceTypeScore(Type::eDiscreteGpu) + kBothExtensions, 1'200'000);
  EXPECT_EQ(deviceTypeScore(Type::eIntegratedGpu) + kBothExtensions, 210'000);
}

TEST(DeviceSelection, GraphicsFamilyWithFewestCapabilities) {
  // Fields other than the flags stay zero, so the choice can rest on the flags alone.
  auto family = [](VkQueueFlags flags) {
    VkQueueFamilyProperties2 p{};
    p.queueFamilyProperties.queueFlags = flags;
    return p;
  };
  const std::vector families{family(VK_QUEUE_COMPUTE_BIT),
                             family(VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT),
                             family(VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_TRANSFER_BIT),
                             family(VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT)};
  // Family 0 has no graphics bit, family 1 has three bits, and families 2 and 3 have two each, so
  // 2 wins. Without a graphics family the result is -1.
  EXPECT_EQ(chooseGraphicsQueueFamily(families), 2); // fewest bits, lower index on a tie
  EXPECT_EQ(chooseGraphicsQueueFamily(std::vector{family(VK_QUEUE_COMPUTE_BIT)}), -1);
}

TEST(SwapchainChoice, FormatModeExtentAndImageCount) {
  const vk::SurfaceFormatKHR srgb{vk::Format::eB8G8R8A8Srgb, vk::ColorSpaceKHR::eSrgbNonlinear};
  const vk::SurfaceFormatKHR unorm{vk::Format::eB8G8R8A8Unorm, vk::ColorSpaceKHR::eSrgbNonlinear};
  vk::SurfaceCapabilitiesKHR caps{};
  caps.minImageCount = 3;
  // In Vulkan a maximum of 0 means no upper limit, so it must not be used to clamp the count.
  caps.maxImageCount = 0;
  caps.minImageExtent = vk::Extent2D{64, 64};
  caps.maxImageExtent = vk::Extent2D{1024, 4096};

  // The sRGB format and FIFO come first in their lists, so choosing the others shows a preference
  // rather than list order. The width 1280 is above the maximum of 1024, and the height 32 below
  // the minimum of 64.
  auto choice = chooseSwapchain(std::vector{srgb, unorm}, std::vector{vk::PresentModeKHR::eFifo, vk::PresentModeKHR::eMailbox},
                                caps, {1280, 32});
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->format, unorm);
  EXPECT_EQ(choice->presentMode, vk::PresentModeKHR::eMailbox);
  EXPECT_EQ(choice->extent, (vk::Extent2D{1024, 64})); // clamped per axis
  EXPECT_EQ(choice->minImageCount, 3u);                 // the surface wants three

  caps.minImageCount = 1;
  // Neither preferred value is offered here, so the one available format and mode are taken. The
  // image count still rises from the surface's minimum of 1 to 2.
  choice = chooseSwapchain(std::vector{srgb}, std::vector{vk::PresentModeKHR::eFifoRelaxed}, caps, {100, 100});
  EXPECT_EQ(choice->format, srgb);
  EXPECT_EQ(choice->presentMode, vk::PresentModeKHR::eFifoRelaxed);
  EXPECT_EQ(choice->minImageCount, 2u);

  caps.minImageCount = 1;
  caps.maxImageCount = 1;
  // A maximum of 1 overrides the wish for two images.
  EXPECT_EQ(chooseSwapchain(std::vector{srgb}, std::vector{vk::PresentModeKHR::eFifo}, caps, {100, 100})->minImageCount, 1u);

  // One list is empty at a time, so each message is tied to its own cause.
  EXPECT_EQ(chooseSwapchain({}, std::vector{vk::PresentModeKHR::eFifo}, caps, {}).error(),
            "The specified Surface supports no surface formats");
  EXPECT_EQ(chooseSwapchain(std::vector{srgb}, {}, caps, {}).error(), "The specified Surface supports no present modes");
}

} // namespace
} // namespace ovra::rhi
