#pragma once
// A GPU buffer on the device's memory allocator. Host-visible buffers stay
// mapped for their whole life and are written with setData; device-local ones
// are filled by a copy from a host-visible staging buffer (see copyBuffer).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "rhi/Device.hpp"

namespace ovra::rhi {

struct BufferCreateInfo {
  uint64_t size = 0;
  vk::BufferUsageFlags usage{};
  bool hostVisible = false;
  std::string_view name = "Unknown Buffer";
  std::shared_ptr<Device> device{};
};

class Buffer {
public:
  /// Every buffer can be a copy source and destination and has a device
  /// address, whatever usage the caller asks for.
  static constexpr vk::BufferUsageFlags kAddedUsage = vk::BufferUsageFlagBits::eTransferSrc |
                                                      vk::BufferUsageFlagBits::eTransferDst |
                                                      vk::BufferUsageFlagBits::eShaderDeviceAddress;

  static std::expected<std::shared_ptr<Buffer>, std::string> create(const BufferCreateInfo& info);
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  /// Copies `size` bytes from `data` to byte `offset` of a host-visible buffer.
  void setData(const void* data, size_t size, size_t offset = 0);
  /// Copies `size` bytes at byte `offset` of a host-visible buffer into `data`,
  /// e.g. to read back what the GPU wrote.
  void getData(void* data, size_t size, size_t offset = 0) const;

  const vk::Buffer& getHandle() const { return mHandle; }
  uint64_t getSize() const { return mSize; }
  vk::DeviceAddress getAddress() const { return mAddress; }
  const std::string& getName() const { return mName; }
  bool isHostVisible() const { return mHostVisible; }

private:
  Buffer() = default;

  bool mHostVisible = false;
  uint64_t mSize = 0;
  vk::DeviceAddress mAddress = 0;
  std::string mName;
  vk::Buffer mHandle;
  VmaAllocation mAllocation = nullptr;
  VmaAllocationInfo mAllocationInfo{};
  std::shared_ptr<Device> mDevice;
};

/// One region of a buffer-to-buffer copy.
struct BufferRegion {
  uint64_t srcOffset = 0;
  uint64_t dstOffset = 0;
  uint64_t size = 0;
};

/// Records vkCmdCopyBuffer2 from `src` to `dst` with the given regions; a
/// region of size 0 stands for the whole source buffer.
void copyBuffer(const vk::CommandBuffer& cmd, const Buffer& src, const Buffer& dst,
                std::initializer_list<BufferRegion> regions = {{}});

} // namespace ovra::rhi
