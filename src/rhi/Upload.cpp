/*
 * Moves CPU data into device-local buffers and images through a temporary staging buffer, and
 * builds the sampler and descriptor a texture needs to be bound. createTexture chains the steps:
 * it picks the format, lets uploadTexture copy the pixels and settle the image's state, then
 * points a descriptor at the result. Each submission blocks, which lets local staging buffers and
 * lambdas that capture by reference be used without further synchronisation.
 */
#include "rhi/Upload.hpp"

#include "base/Log.hpp"
#include "rhi/Descriptor.hpp"
#include "rhi/Sampler.hpp"
#include "rhi/VulkanContext.hpp"

namespace ovra::rhi {

namespace {
// As the old state of a barrier, this lets the previous contents be discarded, which suits a new
// image about to be overwritten.
constexpr ImageState kUndefinedState{};
constexpr ImageState kTransferTargetState{vk::ImageLayout::eTransferDstOptimal, vk::AccessFlagBits2::eTransferWrite,
                                          vk::PipelineStageFlagBits2::eTransfer};
constexpr vk::ImageUsageFlags kTextureUsage = vk::ImageUsageFlagBits::eTransferDst | vk::ImageUsageFlagBits::eSampled;

// The result must stay alive until the copy that reads it has finished on the GPU; both callers
// hold it in a local across their blocking submission.
std::shared_ptr<Buffer> createStaging(const VulkanContext& context, const void* data, size_t size) {
  auto staging = Buffer::create({.size = size, .usage = {}, .hostVisible = true, .device = context.getDevice()});
  if (!staging) {
    fatal("{}", staging.error());
  }
  (*staging)->setData(data, size, 0);
  return std::move(*staging);
}
} // namespace

// The target is not host visible, so its bytes can only arrive by the recorded copy. Both buffers
// are created with the same size, data.size().
std::shared_ptr<Buffer> uploadBuffer(const VulkanContext& context, std::span<const std::byte> data,
                                     vk::BufferUsageFlags usage, std::string_view name) {
  auto buffer = Buffer::create(
      {.size = data.size(), .usage = usage, .hostVisible = false, .name = name, .device = context.getDevice()});
  if (!buffer) {
    fatal("{}", buffer.error());
  }
  const auto staging = createStaging(context, data.data(), data.size());
  context.submitImmediate([&](const vk::CommandBuffer& cmd) { copyBuffer(cmd, *staging, **buffer); });
  return std::move(*buffer);
}

std::shared_ptr<Image> uploadTexture(const VulkanContext& context, TextureFile file, const TextureUploadInfo& info) {
  const auto staging = createStaging(context, file.pixels.get(), file.byteSize());
  // The pixels already sit in the staging buffer, so the CPU copy is freed before the image is
  // allocated, which keeps peak memory lower.
  file.pixels.reset();

  auto created = Image::create({.width = static_cast<uint32_t>(file.width),
                                .height = static_cast<uint32_t>(file.height),
                                .usage = kTextureUsage,
                                .format = info.format,
                                .mipmaps = info.mipmaps,
                                .samples = vk::SampleCountFlagBits::e1,
                                .name = info.name,
                                .device = context.getDevice()});
  if (!created) {
    fatal("{}", created.error());
  }
  const std::shared_ptr<Image> image = std::move(*created);

  context.submitImmediate([&](const vk::CommandBuffer& cmd) {
    // Only level 0 is written here; the other levels come from the blits.
    recordBarrier(cmd, image->barrier(kUndefinedState, kTransferTargetState, 0, 1));
    vk::BufferImageCopy2 region{};
    region.bufferOffset = 0;
    // Zero row length and image height mean the rows are tightly packed at the image's own size: a
    // 256 pixel wide image with 4-byte texels advances 1024 bytes per row. The file's pixels must
    // have no row padding.
    region.bufferRowLength = 0;
    region.bufferImageHeight = 0;
    region.imageSubresource = image->getSubresourceLayers();
    region.imageOffset = vk::Offset3D{0, 0, 0};
    region.imageExtent = vk::Extent3D{image->getExtent().width, image->getExtent().height, 1};
    vk::CopyBufferToImageInfo2 copy{};
    copy.srcBuffer = staging->getHandle();
    copy.dstImage = image->getHandle();
    // This must be the layout that the barrier above put level 0 in.
    copy.dstImageLayout = vk::ImageLayout::eTransferDstOptimal;
    copy.regionCount = 1;
    copy.pRegions = &region;
    cmd.copyBufferToImage2(copy);
  });

  // Runs after the copy has completed and starts from the state it left level 0 in. Either branch
  // has to end in finalState, because the image is returned without any further transition.
  context.submitImmediate([&](const vk::CommandBuffer& cmd) {
    if (info.mipmaps) {
      image->generateMipmaps(cmd, kTransferTargetState, info.finalState);
    } else {
      recordBarrier(cmd, image->barrier(kTransferTargetState, info.finalState));
    }
  });
  return image;
}

std::shared_ptr<Descriptor> createTextureDescriptor(const VulkanContext& context, const Image& image,
                                                    const Sampler& sampler, std::string_view name) {
  const auto device = context.getDevice();
  // One set is allocated per swapchain image, using the actual count the driver gave.
  auto descriptor = Descriptor::create({.bindings = {{.binding = 0,
                                                      .descriptorType = vk::DescriptorType::eCombinedImageSampler,
                                                      .descriptorCount = 1,
                                                      .stageFlags = vk::ShaderStageFlagBits::eFragment}},
                                        .setCount = context.getSwapchain()->getImageCount(),
                                        .name = name,
                                        .device = device});
  if (!descriptor) {
    fatal("{}", descriptor.error());
  }
  // All sets receive the same image and sampler. Descriptors do not keep either alive, so both
  // must outlast any use of the sets; Texture holds the three together for that reason.
  DescriptorWriter().image(0, image.getImageView(), sampler.getHandle()).updateAll(**descriptor);
  return std::move(*descriptor);
}

Texture createTexture(const VulkanContext& context, TextureFile file, const TextureInfo& info) {
  Texture texture;
  // Both formats store the same four bytes per texel; the Srgb one makes the sampler hardware
  // decode colour to linear on read, with alpha left as it is.
  const vk::Format format =
      info.encoding == TexelEncoding::Srgb ? vk::Format::eR8G8B8A8Srgb : vk::Format::eR8G8B8A8Unorm;
  // finalState is left at its default, fragment shader read, which matches the fragment stage the
  // descriptor is declared for.
  texture.image = uploadTexture(context, std::move(file), {.format = format, .mipmaps = info.mipmaps, .name = info.name});
  const bool nearest = info.filter == vk::Filter::eNearest;
  texture.sampler = orFatal(Sampler::create({.filter = info.filter,
                                             .mipmapMode = nearest ? vk::SamplerMipmapMode::eNearest
                                                                   : vk::SamplerMipmapMode::eLinear,
                                             .addressMode = info.addressMode,
                                             .maxLod = info.mipmaps ? float(texture.image->getMipLevels()) : 0.0f,
                                             .device = context.getDevice()}));
  texture.descriptor =
      createTextureDescriptor(context, *texture.image, *texture.sampler, fmt::format("{}-Descriptor", info.name));
  return texture;
}

} // namespace ovra::rhi
