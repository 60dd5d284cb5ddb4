#pragma once
// The one record through which the entry point configures the framework.

#include <cstdint>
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
  /// Where the player's settings (and the other players' files) are kept.
  PlayerFolders playerFolders;
};

} // namespace ovra
