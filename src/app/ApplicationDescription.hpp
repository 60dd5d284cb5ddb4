#pragma once
// The one record through which the entry point configures the framework.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace ovra {
namespace rhi {
struct Extensions;
}

struct ApplicationDescription {
  uint32_t width = 1280;
  uint32_t height = 720;
  std::string_view title;
  std::function<void(rhi::Extensions&)> configureDeviceExtensions;
  /// Compiled shaders and the pipeline cache, kept between runs (made when
  /// missing); relative to the working directory. Empty keeps nothing.
  std::filesystem::path cacheFolder = "cache";
};

} // namespace ovra
