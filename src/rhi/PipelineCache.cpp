/*
 * Carries the driver's pipeline cache data from one run to the next in a checksummed file. Opening
 * reads the file, decodes it and creates the Vulkan cache from the result; a file that fails any
 * check only leaves the initial data empty, so the cache is still created. Saving asks the driver
 * for its present data and writes the file when that differs from mFileData, the copy of what the
 * file last held. The encoder and decoder share one fixed layout, so a change to either needs the
 * same change in the other and a new kPipelineCacheFormat.
 */
#include "rhi/PipelineCache.hpp"

#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "base/Log.hpp"
#include "base/Sha256.hpp"
#include "base/WholeFile.hpp"

namespace ovra::rhi {

namespace {
// lavapipe's data for our pipelines is a few megabytes at most.
constexpr size_t kMaxFileBytes = 256u << 20;
// 8 + 4 + 8 + 32 = 52 bytes: magic at 0, format at 8, data size at 12, checksum at 20, data from
// 52 on.
constexpr size_t kFileHeaderBytes = kPipelineCacheMagic.size() + 4 + 8 + 32;
// VkPipelineCacheHeaderVersionOne: size, version, vendor, device, UUID.
constexpr size_t kVulkanHeaderBytes = 16 + VK_UUID_SIZE;

// Does no range check: the caller must know that at + count bytes exist. The cast to uint8_t stops
// a byte such as 0x80 from being sign-extended over the higher ones. The bytes 34 12 00 00 read as
// 0x1234.
uint64_t getLe(std::string_view bytes, size_t at, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) {
    value |= uint64_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
  }
  return value;
}
void putLe(std::string& out, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) {
    out += static_cast<char>(value >> (8 * i));
  }
}
} // namespace

PipelineCacheIdentity PipelineCacheIdentity::of(const vk::PhysicalDeviceProperties& properties) {
  PipelineCacheIdentity identity{.vendorId = properties.vendorID, .deviceId = properties.deviceID, .uuid = {}};
  std::memcpy(identity.uuid.data(), properties.pipelineCacheUUID.data(), VK_UUID_SIZE);
  return identity;
}

std::expected<void, std::string> checkPipelineCacheHeader(std::string_view data, const PipelineCacheIdentity& device) {
  // Vulkan writes the header in the device's byte order; ours is little-endian.
  if (data.size() < kVulkanHeaderBytes) {
    return std::unexpected(fmt::format("its {} bytes hold no pipeline cache header", data.size()));
  }
  // The four 32-bit fields lie at 0, 4, 8 and 12; the length check above keeps these reads in
  // bounds.
  const uint64_t headerSize = getLe(data, 0, 4);
  const uint64_t version = getLe(data, 4, 4);
  const uint64_t vendor = getLe(data, 8, 4);
  const uint64_t id = getLe(data, 12, 4);
  // A header longer than the 32 bytes known here is accepted as long as the data really holds it.
  if (headerSize < kVulkanHeaderBytes || headerSize > data.size()) {
    return std::unexpected(fmt::format("its header size {} is impossible", headerSize));
  }
  if (version != VK_PIPELINE_CACHE_HEADER_VERSION_ONE) {
    return std::unexpected(fmt::format("its header version is {}", version));
  }
  if (vendor != device.vendorId || id != device.deviceId) {
    return std::unexpected(fmt::format("it was made by device {:04x}:{:04x}, this is {:04x}:{:04x}", vendor, id,
                                       device.vendorId, device.deviceId));
  }
  if (std::memcmp(data.data() + 16, device.uuid.data(), VK_UUID_SIZE) != 0) {
    return std::unexpected("it was made by another driver build (pipeline cache UUID)");
  }
  return {};
}

std::string encodePipelineCacheFile(std::string_view data) {
  const Sha256::Digest checksum = Sha256::of(data);
  std::string out;
  out.reserve(kFileHeaderBytes + data.size());
  out += kPipelineCacheMagic;
  putLe(out, kPipelineCacheFormat, 4);
  putLe(out, data.size(), 8);
  out.append(reinterpret_cast<const char*>(checksum.data()), checksum.size());
  out += data;
  return out;
}

std::expected<std::string, std::string> decodePipelineCacheFile(std::string_view bytes,
                                                               const PipelineCacheIdentity& device) {
  if (!bytes.starts_with(kPipelineCacheMagic)) {
    return std::unexpected("it is not a pipeline cache file (wrong magic)");
  }
  // Must come before the fixed offsets below are read, and before substr, which throws when its
  // start lies past the end.
  if (bytes.size() < kFileHeaderBytes) {
    return std::unexpected("its header is cut short");
  }
  const uint64_t format = getLe(bytes, kPipelineCacheMagic.size(), 4);
  if (format != kPipelineCacheFormat) {
    return std::unexpected(fmt::format("its format {} is not {}", format, kPipelineCacheFormat));
  }
  const uint64_t size = getLe(bytes, kPipelineCacheMagic.size() + 4, 8);
  const std::string_view data = bytes.substr(kFileHeaderBytes);
  // Equality refuses both a truncated file and one with extra bytes at the end.
  if (size != data.size()) {
    return std::unexpected(fmt::format("it holds {} bytes of data, not the {} its header says", data.size(), size));
  }
  const Sha256::Digest digest = Sha256::of(data);
  // The checksum is the last header field: 52 - 32 = 20 is where it starts.
  if (std::memcmp(digest.data(), bytes.data() + kFileHeaderBytes - 32, digest.size()) != 0) {
    return std::unexpected("its checksum does not match");
  }
  // Runs after the checksum, so a damaged file is reported as damaged and not as another device's.
  if (auto checked = checkPipelineCacheHeader(data, device); !checked) {
    return std::unexpected(checked.error());
  }
  return std::string(data);
}

std::unique_ptr<PipelineCache> PipelineCache::open(std::shared_ptr<Device> device, std::filesystem::path file) {
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<PipelineCache> cache(new PipelineCache());
  cache->mDevice = std::move(device);
  cache->mFile = std::move(file);
  const PipelineCacheIdentity identity = PipelineCacheIdentity::of(cache->mDevice->getPhysicalDevice().getProperties());

  std::string initial;
  const FileContents contents = readWholeFile(cache->mFile, kMaxFileBytes);
  if (contents.status == FileStatus::Ok) {
    if (auto data = decodePipelineCacheFile(contents.bytes, identity)) {
      initial = std::move(*data);
    } else {
      spdlog::warn("Pipeline cache file '{}' is not used ({}): starting with an empty one.", cache->mFile.string(),
                   data.error());
    }
  } else if (contents.status != FileStatus::Missing) {
    spdlog::warn("Pipeline cache file '{}' {}: starting with an empty one.", cache->mFile.string(),
                 fileStatusText(contents.status));
  }

  vk::PipelineCacheCreateInfo info{};
  // With no usable file the size is 0, and Vulkan then ignores the pointer.
  info.initialDataSize = initial.size();
  info.pInitialData = initial.data();
  cache->mHandle = cache->mDevice->getHandle().createPipelineCache(info);
  // Left unset for an empty start: an unset optional equals no string, so the first save writes
  // the file even if the driver returns no data.
  if (!initial.empty()) {
    cache->mFileData = std::move(initial);
  }
  return cache;
}

PipelineCache::~PipelineCache() {
  // The handle is still null when createPipelineCache threw inside open and the half-built object
  // is being destroyed.
  if (mHandle) {
    mDevice->getHandle().destroyPipelineCache(mHandle);
  }
}

void PipelineCache::save() {
  const std::vector<uint8_t> bytes = mDevice->getHandle().getPipelineCacheData(mHandle);
  std::string data(bytes.begin(), bytes.end());
  if (data == mFileData) {
    return;
  }
  std::error_code error;
  if (mFile.has_parent_path()) {
    std::filesystem::create_directories(mFile.parent_path(), error);
  }
  // When the folder could not be made, the write is not tried and the same warning covers both
  // cases.
  if (error || writeCacheFile(mFile, encodePipelineCacheFile(data)) != FileStatus::Ok) {
    spdlog::warn("Pipeline cache file '{}' cannot be written: pipelines will be built from scratch at the next start.",
                 mFile.string());
    return;
  }
  // Updated after a successful write only, so a failed save is tried again by the next call.
  mFileData = std::move(data);
}

} // namespace ovra::rhi
