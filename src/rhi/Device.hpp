#pragma once
// The logical device with its one graphics queue and its memory allocator.
// Every GPU resource holds it through a shared pointer, so it goes last.

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rhi/Vulkan.hpp"

namespace ovra::rhi {

struct Extensions;

struct QueueFamily {
  VkQueueFamilyProperties2 properties{};
  uint32_t index = 0;
  std::vector<vk::Queue> queues;
};

struct DeviceCreateInfo {
  vk::Instance instance;
  vk::PhysicalDevice physicalDevice;
  Extensions* extensions = nullptr;
};

template <typename Handle> struct ObjectNameInfo {
  std::string_view name;
  Handle handle;
};

/// Index of the graphics family with the fewest capability bits (ties: the
/// lower index), or -1 when no family can do graphics.
int32_t chooseGraphicsQueueFamily(std::span<const VkQueueFamilyProperties2> families);

class Device {
public:
  static std::expected<std::shared_ptr<Device>, std::string> create(const DeviceCreateInfo& info);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  vk::Device getHandle() const { return mHandle; }
  vk::PhysicalDevice getPhysicalDevice() const { return mPhysicalDevice; }
  vk::Instance getInstance() const { return mInstance; }
  VmaAllocator getAllocator() const { return mAllocator; }
  const QueueFamily& getQueueFamily() const { return mQueueFamily; }
  vk::Queue getQueue() const { return mQueueFamily.queues[0]; }
  const std::string& getName() const { return mName; }
  bool hasHostImageCopy() const { return mHostImageCopy; }

  void waitIdle() const;

  /// Debug names are applied only once switched on; the context does so in
  /// builds configured with TARVIK_DEBUG_NAMES (the default), so validation
  /// messages and graphics debuggers show our names.
  void setDebugNames(bool enabled) { mDebugNames = enabled; }
  void setObjectName(const ObjectNameInfo<vk::Image>& info) const;
  void setObjectName(const ObjectNameInfo<vk::ImageView>& info) const;
  void setObjectName(const ObjectNameInfo<vk::Buffer>& info) const;
  void setObjectName(const ObjectNameInfo<vk::ShaderModule>& info) const;
  void setObjectName(const ObjectNameInfo<vk::PipelineLayout>& info) const;
  void setObjectName(const ObjectNameInfo<vk::Pipeline>& info) const;
  void setObjectName(const ObjectNameInfo<vk::DescriptorSetLayout>& info) const;
  void setObjectName(const ObjectNameInfo<vk::DescriptorPool>& info) const;
  void setObjectName(const ObjectNameInfo<vk::DescriptorSet>& info) const;

private:
  Device() = default;
  void setName(vk::ObjectType type, uint64_t handle, std::string_view name) const;

  bool mDebugNames = false;
  bool mHostImageCopy = false;
  vk::Device mHandle;
  QueueFamily mQueueFamily;
  VmaAllocator mAllocator = nullptr;
  Extensions* mExtensions = nullptr;
  vk::PhysicalDevice mPhysicalDevice;
  VkPhysicalDeviceProperties2 mPhysicalDeviceProperties{};
  std::string mName;
  vk::Instance mInstance;
};

} // namespace ovra::rhi
