/*
 * Creates GPU buffers through the Vulkan Memory Allocator, moves bytes between them and host
 * memory, and records copies from one buffer to another. A buffer shares ownership of its device,
 * so the allocator is still there when the destructor gives the memory back. Creation reports a
 * zero size or a failed allocation to the caller as a message, while misuse of the host access
 * methods ends in fatal.
 */
#include "rhi/Buffer.hpp"

#include <vector>

#include <fmt/format.h>
#include <vulkan/vk_enum_string_helper.h>

#include "base/Log.hpp"

namespace ovra::rhi {

namespace {
constexpr std::string_view kSetDataFailed = "Failed to set Buffer data";
constexpr std::string_view kGetDataFailed = "Failed to get Buffer data";
// Mapped at creation, and written front to back so the allocator may choose
// write-combined memory.
constexpr VmaAllocationCreateFlags kHostVisibleFlags =
    VMA_ALLOCATION_CREATE_MAPPED_BIT | VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT;
} // namespace

std::expected<std::shared_ptr<Buffer>, std::string> Buffer::create(const BufferCreateInfo& info) {
  if (!info.device) {
    fatal("Failed to create Buffer: Device is null");
  }
  if (info.size == 0) {
    return std::unexpected(fmt::format("Failed to create Buffer: Invalid size {}", info.size));
  }

  // The constructor is private, so std::make_shared cannot reach it.
  std::shared_ptr<Buffer> buffer(new Buffer());
  buffer->mHostVisible = info.hostVisible;
  buffer->mSize = info.size;
  buffer->mName = info.name;
  buffer->mDevice = info.device;

  VkBufferCreateInfo bufferInfo{};
  bufferInfo.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
  bufferInfo.size = info.size;
  // The address query at the end of creation is only valid with the device address usage that
  // kAddedUsage brings in.
  bufferInfo.usage = static_cast<VkBufferUsageFlags>(info.usage | kAddedUsage);
  bufferInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;

  VmaAllocationCreateInfo allocationInfo{};
  allocationInfo.flags = info.hostVisible ? kHostVisibleFlags : 0;
  allocationInfo.usage = info.hostVisible ? VMA_MEMORY_USAGE_AUTO_PREFER_HOST : VMA_MEMORY_USAGE_AUTO;

  // The allocator fills a plain C handle, which becomes mHandle only after success. On failure
  // mHandle stays null and the destructor has nothing to destroy.
  VkBuffer handle = VK_NULL_HANDLE;
  const VkResult result = vmaCreateBuffer(info.device->getAllocator(), &bufferInfo, &allocationInfo, &handle,
                                          &buffer->mAllocation, &buffer->mAllocationInfo);
  if (result != VK_SUCCESS) {
    return std::unexpected(std::string(string_VkResult(result)));
  }
  buffer->mHandle = handle;
  info.device->setObjectName(ObjectNameInfo<vk::Buffer>{buffer->mName, buffer->mHandle});

  vk::BufferDeviceAddressInfo addressInfo{};
  addressInfo.buffer = buffer->mHandle;
  buffer->mAddress = info.device->getHandle().getBufferAddress(addressInfo);
  return buffer;
}

Buffer::~Buffer() {
  if (mHandle) {
    vmaDestroyBuffer(mDevice->getAllocator(), mHandle, mAllocation);
  }
}

void Buffer::setData(const void* data, size_t size, size_t offset) {
  if (!mHostVisible) {
    fatal("{} (not host visible)", kSetDataFailed);
  }
  // Compared without adding, so a huge offset cannot wrap around the check.
  if (size > mSize || offset > mSize - size) {
    fatal("{} (Size {} out of bounds for Buffer of size {})", kSetDataFailed, size, mSize);
  }
  // The allocator flushes the written range itself where the memory is not host-coherent, so no
  // separate flush is needed.
  const VkResult result = vmaCopyMemoryToAllocation(mDevice->getAllocator(), data, mAllocation, offset, size);
  if (result != VK_SUCCESS) {
    fatal("CopyMemoryToAllocation failed: {}", errorText(string_VkResult(result)));
  }
}

void Buffer::getData(void* data, size_t size, size_t offset) const {
  if (!mHostVisible) {
    fatal("{} (not host visible)", kGetDataFailed);
  }
  // The first test keeps the subtraction from wrapping below zero. With 64 bytes, reading 16 at
  // offset 48 passes (48 > 48 is false), while offset 49 is refused.
  if (size > mSize || offset > mSize - size) {
    fatal("{} (Size {} out of bounds for Buffer of size {})", kGetDataFailed, size, mSize);
  }
  // Cached memory that is not host-coherent is invalidated by this call before reading. It does
  // not wait for the GPU: the caller must make sure that the writes have finished.
  const VkResult result = vmaCopyAllocationToMemory(mDevice->getAllocator(), mAllocation, offset, data, size);
  if (result != VK_SUCCESS) {
    fatal("CopyAllocationToMemory failed: {}", errorText(string_VkResult(result)));
  }
}

void copyBuffer(const vk::CommandBuffer& cmd, const Buffer& src, const Buffer& dst,
                std::initializer_list<BufferRegion> regions) {
  // The regions are gathered in a vector because copyInfo points into it; it has to live until the
  // copy command is recorded.
  std::vector<vk::BufferCopy2> copies;
  copies.reserve(regions.size());
  for (const BufferRegion& region : regions) {
    // Vulkan does not accept a copy of zero bytes, so size 0 is free to mean the full size of src.
    copies.push_back(vk::BufferCopy2{.srcOffset = region.srcOffset,
                                     .dstOffset = region.dstOffset,
                                     .size = region.size == 0 ? src.getSize() : region.size});
  }
  vk::CopyBufferInfo2 copyInfo{};
  copyInfo.srcBuffer = src.getHandle();
  copyInfo.dstBuffer = dst.getHandle();
  copyInfo.regionCount = static_cast<uint32_t>(copies.size());
  copyInfo.pRegions = copies.data();
  cmd.copyBuffer2(copyInfo);
}

} // namespace ovra::rhi
