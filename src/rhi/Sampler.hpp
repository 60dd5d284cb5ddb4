#pragma once
// A texture sampler owned by the object that samples with it.

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "rhi/Device.hpp"

namespace ovra::rhi {

struct SamplerCreateInfo {
  vk::Filter filter = vk::Filter::eLinear; ///< magnification and minification
  vk::SamplerMipmapMode mipmapMode = vk::SamplerMipmapMode::eLinear;
  vk::SamplerAddressMode addressMode = vk::SamplerAddressMode::eRepeat; ///< U, V and W
  std::optional<vk::CompareOp> compareOp{};                            ///< depth comparison when set
  float maxLod = 0.0f;
  vk::BorderColor borderColor = vk::BorderColor::eFloatTransparentBlack;
  std::shared_ptr<Device> device{};
};

class Sampler {
public:
  static std::expected<std::unique_ptr<Sampler>, std::string> create(const SamplerCreateInfo& info);
  ~Sampler();
  Sampler(const Sampler&) = delete;
  Sampler& operator=(const Sampler&) = delete;

  vk::Sampler getHandle() const { return mHandle; }

private:
  Sampler() = default;

  vk::Sampler mHandle;
  std::shared_ptr<Device> mDevice;
};

} // namespace ovra::rhi
