/*
 * Builds a Vulkan sampler from a short description and destroys it with the object that owns it. A
 * null device is fatal, while a Vulkan failure comes back as its error text.
 */
#include "rhi/Sampler.hpp"

#include "base/Log.hpp"

namespace ovra::rhi {

std::expected<std::unique_ptr<Sampler>, std::string> Sampler::create(const SamplerCreateInfo& info) {
  if (!info.device) {
    fatal("Failed to create Sampler: Device is null");
  }
  vk::SamplerCreateInfo samplerInfo{};
  samplerInfo.magFilter = info.filter;
  samplerInfo.minFilter = info.filter;
  samplerInfo.mipmapMode = info.mipmapMode;
  samplerInfo.addressModeU = info.addressMode;
  samplerInfo.addressModeV = info.addressMode;
  samplerInfo.addressModeW = info.addressMode;
  samplerInfo.mipLodBias = 0.0f;
  samplerInfo.anisotropyEnable = VK_FALSE;
  // Without a compareOp comparison is off, and Vulkan ignores the eNever filled in below.
  samplerInfo.compareEnable = info.compareOp.has_value() ? VK_TRUE : VK_FALSE;
  samplerInfo.compareOp = info.compareOp.value_or(vk::CompareOp::eNever);
  samplerInfo.minLod = 0.0f;
  samplerInfo.maxLod = info.maxLod;
  samplerInfo.borderColor = info.borderColor;
  samplerInfo.unnormalizedCoordinates = VK_FALSE;

  std::unique_ptr<Sampler> sampler(new Sampler());
  sampler->mDevice = info.device;
  try {
    sampler->mHandle = info.device->getHandle().createSampler(samplerInfo);
  } catch (const vk::SystemError& error) {
    // The half-built sampler is destroyed on this return; its null handle makes the destructor
    // skip the Vulkan call.
    return std::unexpected(std::string(error.what()));
  }
  return sampler;
}

Sampler::~Sampler() {
  if (mHandle) {
    mDevice->getHandle().destroySampler(mHandle);
  }
}

} // namespace ovra::rhi
