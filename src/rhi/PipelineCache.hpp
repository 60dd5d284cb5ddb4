#pragma once
// The Vulkan pipeline cache kept between runs in "<cache folder>/pipelines.bin",
// so a second start hands the driver back what it learnt building our
// pipelines the first time.
//
// The file: magic "TDPIPECA", format version, the data's size and SHA-256,
// then the data as vkGetPipelineCacheData gave it. The data starts with
// Vulkan's own header (VkPipelineCacheHeaderVersionOne); a file whose header
// names another vendor, device or driver build (pipelineCacheUUID) is
// not given to this driver: the cache starts empty with a warning and the
// file is written again at exit. So is a file that is cut short or fails its
// checksum.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "rhi/Device.hpp"

namespace ovra::rhi {

inline constexpr std::string_view kPipelineCacheMagic = "TDPIPECA";
inline constexpr uint32_t kPipelineCacheFormat = 1;

/// Whose pipeline cache data a device takes: the fields of
/// VkPipelineCacheHeaderVersionOne that name the device and its driver.
struct PipelineCacheIdentity {
  uint32_t vendorId = 0;
  uint32_t deviceId = 0;
  std::array<uint8_t, VK_UUID_SIZE> uuid{};

  static PipelineCacheIdentity of(const vk::PhysicalDeviceProperties& properties);
};

/// Why Vulkan pipeline cache data does not belong to `device` (its header is
/// short, of another version, or names another vendor, device or UUID), or
/// nothing when it does.
std::expected<void, std::string> checkPipelineCacheHeader(std::string_view data, const PipelineCacheIdentity& device);

/// The file's bytes for pipeline cache data.
std::string encodePipelineCacheFile(std::string_view data);
/// The pipeline cache data of a file for `device`, or what is wrong with it.
std::expected<std::string, std::string> decodePipelineCacheFile(std::string_view bytes,
                                                               const PipelineCacheIdentity& device);

/// One vk::PipelineCache, read from its file at creation and written back by
/// save(). Owns the handle; the device must outlive it.
class PipelineCache {
public:
  /// The cache from `file`; a missing file starts an empty cache, a broken
  /// or foreign one too, with a warning naming it.
  static std::unique_ptr<PipelineCache> open(std::shared_ptr<Device> device, std::filesystem::path file);
  ~PipelineCache();
  PipelineCache(const PipelineCache&) = delete;
  PipelineCache& operator=(const PipelineCache&) = delete;

  /// Writes the data whole (temporary file and rename) when it differs from
  /// what the file holds; a failure is a warning.
  void save();

  vk::PipelineCache getHandle() const { return mHandle; }
  const std::filesystem::path& getFile() const { return mFile; }

private:
  PipelineCache() = default;

  std::shared_ptr<Device> mDevice;
  vk::PipelineCache mHandle;
  std::filesystem::path mFile;
  /// The data the file holds: none until it was read and taken or written.
  std::optional<std::string> mFileData;
};

} // namespace ovra::rhi
