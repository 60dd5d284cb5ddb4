#pragma once
// Static GPU data goes up once: the bytes into a host-visible staging buffer,
// then a GPU copy in a blocking one-shot submission. These helpers are that
// recipe for device-local buffers and for textures; every failure is fatal.

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "rhi/Buffer.hpp"
#include "rhi/Descriptor.hpp"
#include "rhi/Image.hpp"
#include "rhi/Sampler.hpp"
#include "image/TextureFile.hpp"

namespace ovra::rhi {

class VulkanContext;

/// The state sampled textures are left in: read by fragment shaders.
inline constexpr ImageState kFragmentShaderReadState{vk::ImageLayout::eShaderReadOnlyOptimal,
                                                     vk::AccessFlagBits2::eShaderRead,
                                                     vk::PipelineStageFlagBits2::eFragmentShader};

/// A device-local buffer holding `data`, with `usage` (plus the usage every
/// buffer has) and debug name `name`.
std::shared_ptr<Buffer> uploadBuffer(const VulkanContext& context, std::span<const std::byte> data,
                                     vk::BufferUsageFlags usage, std::string_view name);

struct TextureUploadInfo {
  vk::Format format = vk::Format::eR8G8B8A8Unorm; ///< must match the file's pixel size
  bool mipmaps = true;
  std::string_view name{};
  ImageState finalState = kFragmentShaderReadState;
};

/// A sampled image (TRANSFER_DST | SAMPLED) of the file's size holding its
/// pixels in level 0 and, with mipmaps, the levels below blitted from it; the
/// whole image is left in `finalState`. The pixels are released once they are
/// in the staging buffer.
std::shared_ptr<Image> uploadTexture(const VulkanContext& context, TextureFile file, const TextureUploadInfo& info);

/// A descriptor with one combined image sampler at binding 0 for the fragment
/// stage, one set per frame slot, every set pointing at `image` read through
/// `sampler`: what each textured object binds as its set 1. Fatal on failure.
std::shared_ptr<Descriptor> createTextureDescriptor(const VulkanContext& context, const Image& image,
                                                    const Sampler& sampler, std::string_view name);

/// How the four bytes of a texel are read when sampled: as they are, or as
/// sRGB-encoded colour decoded to linear.
enum class TexelEncoding { Linear, Srgb };

/// An RGBA8 texture with its sampler.
struct TextureInfo {
  TexelEncoding encoding = TexelEncoding::Linear;
  bool mipmaps = true;
  vk::Filter filter = vk::Filter::eLinear; ///< nearest also picks the nearest mip level
  vk::SamplerAddressMode addressMode = vk::SamplerAddressMode::eRepeat;
  std::string_view name{};
};

/// What a textured object samples at its set 1: the image, its sampler and
/// the descriptor that binds both.
struct Texture {
  std::shared_ptr<Image> image;
  std::unique_ptr<Sampler> sampler;
  std::shared_ptr<Descriptor> descriptor;
};

/// Uploads the file and makes its sampler and descriptor. Fatal on failure.
Texture createTexture(const VulkanContext& context, TextureFile file, const TextureInfo& info);

} // namespace ovra::rhi
