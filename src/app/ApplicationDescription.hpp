#pragma once
// The one record through which the entry point configures the framework.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "base/PlayerFolders.hpp"

namespace ovra {
namespace rhi {
struct Extensions;
}

struct ApplicationDescription {
  uint32_t width = 1280;
  uint32_t height = 720;
  std::string_view title;
  std::function<void(rhi::Extensions&)> configureDeviceExtensions;
  /// Where the player's files are kept: the settings, the records, and the
  /// compiled shaders and pipeline cache (the cache folder, made when
  /// missing; an empty path keeps no cache).
  PlayerFolders playerFolders;
};

} // namespace ovra
