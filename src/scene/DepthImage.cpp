/*
 * Turns an extent and a name into a single-sampled depth image by filling in rhi::Image's create
 * info, and passes on its result, error included.
 */
#include "scene/DepthImage.hpp"

#include <utility>

#include "rhi/Image.hpp"
#include "scene/MeshPipeline.hpp"

namespace ovra {

std::expected<std::shared_ptr<rhi::Image>, std::string> createDepthImage(std::shared_ptr<rhi::Device> device,
                                                                          vk::Extent2D extent, std::string_view name) {
  // The shared format constant matters because a pipeline drawing into this image has to declare
  // the same depth format.
  return rhi::Image::create({.width = extent.width,
                             .height = extent.height,
                             .usage = vk::ImageUsageFlagBits::eDepthStencilAttachment |
                                      vk::ImageUsageFlagBits::eSampled,
                             .format = kSceneDepthFormat,
                             .mipmaps = false,
                             .samples = vk::SampleCountFlagBits::e1,
                             .name = name,
                             .device = std::move(device)});
}

} // namespace ovra
