#pragma once
// A fixture for tests on the real device: one headless context per test
// suite, and a validation-message watch that fails the test that provoked a
// message. Also small helpers for files and read-backs.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "rhi/Buffer.hpp"
#include "rhi/Image.hpp"
#include "support/HeadlessWindow.hpp"
#include "support/StderrLog.hpp"
#include "support/TempDir.hpp"

namespace ovra::test {

/// Collects the validation layer's warnings and errors through a debug
/// messenger on the context's instance.
class ValidationWatch {
public:
  explicit ValidationWatch(vk::Instance instance) : mInstance(instance) {
    vk::DebugUtilsMessengerCreateInfoEXT info{};
    info.messageSeverity =
        vk::DebugUtilsMessageSeverityFlagBitsEXT::eWarning | vk::DebugUtilsMessageSeverityFlagBitsEXT::eError;
    info.messageType = vk::DebugUtilsMessageTypeFlagBitsEXT::eValidation;
    info.pfnUserCallback = &ValidationWatch::onMessage;
    info.pUserData = this;
    mMessenger = mInstance.createDebugUtilsMessengerEXT(info);
  }
  ~ValidationWatch() { mInstance.destroyDebugUtilsMessengerEXT(mMessenger); }
  ValidationWatch(const ValidationWatch&) = delete;
  ValidationWatch& operator=(const ValidationWatch&) = delete;

  std::vector<std::string> take() { return std::exchange(mMessages, {}); }

private:
  static VKAPI_ATTR vk::Bool32 VKAPI_CALL onMessage(vk::DebugUtilsMessageSeverityFlagBitsEXT,
                                                   vk::DebugUtilsMessageTypeFlagsEXT,
                                                   const vk::DebugUtilsMessengerCallbackDataEXT* data, void* self) {
    static_cast<ValidationWatch*>(self)->mMessages.emplace_back(data->pMessage);
    return VK_FALSE;
  }

  vk::Instance mInstance;
  vk::DebugUtilsMessengerEXT mMessenger;
  std::vector<std::string> mMessages;
};

class GpuTest : public ::testing::Test {
protected:
  // The messenger must go before the context takes the instance with it.
  // Held by a plain pointer: a death test's child ends through exit(), after
  // which the Vulkan loader may already be unloaded, so nothing may be left
  // for static destruction to release.
  struct Environment {
    std::shared_ptr<rhi::VulkanContext> context = makeHeadlessContext();
    std::unique_ptr<ValidationWatch> watch = std::make_unique<ValidationWatch>(context->getInstance());
    ~Environment() {
      watch.reset();
      context.reset();
    }
  };

  static void SetUpTestSuite() {
    // Death tests start a fresh process that builds its own device instead of
    // forking one whose driver threads would be missing in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    logToStderr();
    sEnvironment = new Environment();
  }
  static void TearDownTestSuite() {
    delete sEnvironment;
    sEnvironment = nullptr;
  }
  void TearDown() override {
    for (const std::string& message : sEnvironment->watch->take()) {
      ADD_FAILURE() << "Validation message: " << message;
    }
  }

  static rhi::VulkanContext& context() { return *sEnvironment->context; }
  static std::shared_ptr<rhi::Device> device() { return sEnvironment->context->getDevice(); }

  /// A host-visible buffer for reading back what the GPU wrote.
  static std::shared_ptr<rhi::Buffer> readbackBuffer(uint64_t size) {
    auto buffer = rhi::Buffer::create({.size = size, .usage = {}, .hostVisible = true, .name = "Test-Readback",
                                       .device = device()});
    EXPECT_TRUE(buffer.has_value());
    return *buffer;
  }

  /// The bytes of one mip level of a colour or depth image that is in
  /// `state`, which it is left in again.
  static std::vector<uint8_t> readImage(const rhi::Image& image, const rhi::ImageState& state, uint32_t level,
                                        uint32_t bytesPerPixel) {
    const vk::Extent2D extent = rhi::mipExtent(image.getExtent(), level);
    const uint64_t size = uint64_t{extent.width} * extent.height * bytesPerPixel;
    const auto buffer = readbackBuffer(size);
    const rhi::ImageState source{vk::ImageLayout::eTransferSrcOptimal, vk::AccessFlagBits2::eTransferRead,
                                 vk::PipelineStageFlagBits2::eTransfer};
    context().submitImmediate([&](const vk::CommandBuffer& cmd) {
      rhi::recordBarrier(cmd, image.barrier(state, source));
      vk::BufferImageCopy2 region{};
      region.imageSubresource = image.getSubresourceLayers();
      region.imageSubresource.mipLevel = level;
      region.imageExtent = vk::Extent3D{extent.width, extent.height, 1};
      vk::CopyImageToBufferInfo2 copy{};
      copy.srcImage = image.getHandle();
      copy.srcImageLayout = vk::ImageLayout::eTransferSrcOptimal;
      copy.dstBuffer = buffer->getHandle();
      copy.regionCount = 1;
      copy.pRegions = &region;
      cmd.copyImageToBuffer2(copy);
      rhi::recordBarrier(cmd, image.barrier(source, state));
    });
    std::vector<uint8_t> bytes(size);
    buffer->getData(bytes.data(), bytes.size(), 0);
    return bytes;
  }

  static inline Environment* sEnvironment = nullptr;
};

} // namespace ovra::test
