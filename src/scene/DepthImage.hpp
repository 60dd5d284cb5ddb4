#pragma once
// The one way a depth buffer is made: the main pass's, the reduced-resolution
// target's and the shadow map's are all alike, written as attachments and
// read back by a shader (the outlines, the shadow lookup).

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "rhi/Vulkan.hpp"

namespace ovra {

namespace rhi {
class Device;
class Image;
} // namespace rhi

/// A single-level depth image of the scene's depth format, usable as a depth
/// attachment and as a sampled image.
std::expected<std::shared_ptr<rhi::Image>, std::string> createDepthImage(std::shared_ptr<rhi::Device> device,
                                                                          vk::Extent2D extent, std::string_view name);

} // namespace ovra
