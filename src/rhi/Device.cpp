/*
 * Creates the logical device with a single graphics queue and a memory allocator, and tears them
 * down again together with the instance. Creation gathers the wanted features in a linked chain,
 * picks a queue family, lets the active extensions add their own structures and only then calls
 * Vulkan; queue and allocator follow from the new handle. The extension support must have been
 * queried beforehand, because that query fills the list of active names read here. Debug naming
 * runs through one shared helper that stays silent until names are switched on.
 */
#include "rhi/Device.hpp"

#include <bit>

#include <fmt/format.h>
#include <vulkan/vk_enum_string_helper.h>

#include "base/Log.hpp"
#include "rhi/Extensions.hpp"

namespace ovra::rhi {

namespace {
constexpr uint32_t kApiVersion = VK_API_VERSION_1_4;
// Limits the bit count in chooseGraphicsQueueFamily to the low twelve queue flags; higher ones do
// not affect the choice.
constexpr uint32_t kCapabilityBits = 0xFFF;
} // namespace

// For families with graphics+compute+transfer, graphics+transfer and compute alone, the first sets
// best to 0 with 3 bits, the second replaces it with 2 bits, and the third is skipped for lacking
// graphics. The result is 1.
int32_t chooseGraphicsQueueFamily(std::span<const VkQueueFamilyProperties2> families) {
  int32_t best = -1;
  int bestBits = 0;
  for (size_t i = 0; i < families.size(); ++i) {
    const uint32_t flags = families[i].queueFamilyProperties.queueFlags;
    if ((flags & VK_QUEUE_GRAPHICS_BIT) == 0) {
      continue;
    }
    const int bits = std::popcount(flags & kCapabilityBits);
    if (best < 0 || bits < bestBits) {
      best = static_cast<int32_t>(i);
      bestBits = bits;
    }
  }
  return best;
}

std::expected<std::shared_ptr<Device>, std::string> Device::create(const DeviceCreateInfo& info) {
  std::shared_ptr<Device> device(new Device());
  device->mExtensions = info.extensions;
  device->mPhysicalDevice = info.physicalDevice;
  // From here on the new object owns the instance: if a later step returns an error, its
  // destructor destroys the instance too, so the caller must not use it afterwards.
  device->mInstance = info.instance;

  // Host image copy is the one feature asked about first, as the program can run without it. The
  // others below are requested unconditionally, and vkCreateDevice fails on a GPU that lacks one
  // of them.
  vk::PhysicalDeviceVulkan14Features supported14{};
  vk::PhysicalDeviceFeatures2 supported{};
  supported.pNext = &supported14;
  info.physicalDevice.getFeatures2(&supported);
  device->mHostImageCopy = supported14.hostImageCopy == VK_TRUE;

  vk::PhysicalDeviceFeatures features{};
  features.tessellationShader = VK_TRUE;
  features.sampleRateShading = VK_TRUE;
  features.multiDrawIndirect = VK_TRUE;
  features.drawIndirectFirstInstance = VK_TRUE;
  features.fillModeNonSolid = VK_TRUE;
  features.samplerAnisotropy = VK_TRUE;
  features.shaderInt64 = VK_TRUE;

  // The structures are linked 14 to 13 to 12 to 11, each pointing at the one before it. They are
  // locals read through raw pointers, so they must stay in scope until vkCreateDevice has
  // returned.
  vk::PhysicalDeviceVulkan11Features features11{};
  vk::PhysicalDeviceVulkan12Features features12{};
  features12.pNext = &features11;
  features12.shaderInt8 = VK_TRUE;
  features12.descriptorIndexing = VK_TRUE;
  features12.scalarBlockLayout = VK_TRUE;
  features12.hostQueryReset = VK_TRUE;
  features12.timelineSemaphore = VK_TRUE;
  features12.bufferDeviceAddress = VK_TRUE;
  vk::PhysicalDeviceVulkan13Features features13{};
  features13.pNext = &features12;
  features13.inlineUniformBlock = VK_TRUE;
  features13.synchronization2 = VK_TRUE;
  features13.dynamicRendering = VK_TRUE;
  features13.maintenance4 = VK_TRUE;
  vk::PhysicalDeviceVulkan14Features features14{};
  features14.pNext = &features13;
  features14.maintenance5 = VK_TRUE;
  features14.maintenance6 = VK_TRUE;
  // Requesting an unsupported feature would make device creation fail, so this one follows the
  // answer stored above.
  features14.hostImageCopy = device->mHostImageCopy ? VK_TRUE : VK_FALSE;

  const auto families = info.physicalDevice.getQueueFamilyProperties2();
  // The chooser takes the plain C structures; the copy is also used later to keep the chosen
  // family's properties.
  std::vector<VkQueueFamilyProperties2> raw(families.begin(), families.end());
  const int32_t family = chooseGraphicsQueueFamily(raw);
  if (family < 0) {
    fatal("No queue supporting the Graphics bit was found.");
  }

  const float priority = 1.0f;
  VkDeviceQueueCreateInfo queueInfo{};
  queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
  queueInfo.queueFamilyIndex = static_cast<uint32_t>(family);
  queueInfo.queueCount = 1;
  queueInfo.pQueuePriorities = &priority;

  const auto& names = info.extensions->getActiveNames();
  VkDeviceCreateInfo createInfo{};
  createInfo.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
  createInfo.pNext = &features14;
  createInfo.queueCreateInfoCount = 1;
  createInfo.pQueueCreateInfos = &queueInfo;
  createInfo.enabledExtensionCount = static_cast<uint32_t>(names.size());
  createInfo.ppEnabledExtensionNames = names.data();
  createInfo.pEnabledFeatures = reinterpret_cast<const VkPhysicalDeviceFeatures*>(&features);
  // This has to follow the assignment of pNext: the extension structures are put in front of
  // features14, and setting pNext afterwards would drop them from the chain.
  info.extensions->chainFeatures(createInfo);
  VkDevice handle = VK_NULL_HANDLE;
  const auto created = static_cast<vk::Result>(
      VULKAN_HPP_DEFAULT_DISPATCHER.vkCreateDevice(info.physicalDevice, &createInfo, nullptr, &handle));
  if (created != vk::Result::eSuccess) {
    return std::unexpected(fmt::format("vk::PhysicalDevice::createDevice: {}", vk::to_string(created)));
  }
  device->mHandle = handle;
  // Loads the dispatcher's function pointers for this device, so the device calls that follow go
  // directly to its own entry points.
  VULKAN_HPP_DEFAULT_DISPATCHER.init(device->mHandle);

  vk::DeviceQueueInfo2 queueInfo2{};
  queueInfo2.queueFamilyIndex = static_cast<uint32_t>(family);
  queueInfo2.queueIndex = 0;
  // Index 0 is valid because exactly one queue was requested; getQueue() relies on this element
  // being present.
  device->mQueueFamily.queues.push_back(device->mHandle.getQueue2(queueInfo2));
  device->mQueueFamily.properties = raw[static_cast<size_t>(family)];
  device->mQueueFamily.index = static_cast<uint32_t>(family);

  VmaAllocatorCreateInfo allocatorInfo{};
  // This allocator flag requires the bufferDeviceAddress feature, which is enabled in features12
  // above.
  allocatorInfo.flags = VMA_ALLOCATOR_CREATE_BUFFER_DEVICE_ADDRESS_BIT;
  allocatorInfo.physicalDevice = info.physicalDevice;
  allocatorInfo.device = device->mHandle;
  allocatorInfo.instance = info.instance;
  allocatorInfo.vulkanApiVersion = kApiVersion;
  if (const VkResult result = vmaCreateAllocator(&allocatorInfo, &device->mAllocator); result != VK_SUCCESS) {
    return std::unexpected(std::string(string_VkResult(result)));
  }

  device->mPhysicalDeviceProperties = info.physicalDevice.getProperties2();
  device->mName = device->mPhysicalDeviceProperties.properties.deviceName;
  return device;
}

// The device is the last Vulkan object to go (every resource holds it), so it
// also takes the instance with it.
Device::~Device() {
  // The handle is null when vkCreateDevice failed, and then only the instance is left to destroy.
  // Otherwise the order matters: the allocator frees its memory through the device, and the device
  // must go before its instance.
  if (mHandle) {
    mHandle.waitIdle();
    if (mAllocator != nullptr) {
      vmaDestroyAllocator(mAllocator);
    }
    mHandle.destroy();
  }
  if (mInstance) {
    mInstance.destroy();
  }
}

void Device::waitIdle() const { mHandle.waitIdle(); }

void Device::setName(vk::ObjectType type, uint64_t handle, std::string_view name) const {
  if (!mDebugNames) {
    return;
  }
  // A string_view need not end in a zero byte but Vulkan expects a C string, so the name is
  // copied; the copy lives until the call has returned.
  const std::string text(name.empty() ? std::string_view("Unknown") : name);
  vk::DebugUtilsObjectNameInfoEXT info{};
  info.objectType = type;
  info.objectHandle = handle;
  info.pObjectName = text.c_str();
  mHandle.setDebugUtilsObjectNameEXT(info);
}

// Defines one setObjectName overload per handle type, turning the C++ wrapper into its C handle
// and that into the 64-bit value setName() takes. A new type needs a declaration in the header as
// well as a line here.
#define OVRA_OBJECT_NAME(HandleType, ObjectType)                                                                  \
  void Device::setObjectName(const ObjectNameInfo<HandleType>& info) const {                                    \
    setName(ObjectType, reinterpret_cast<uint64_t>(static_cast<HandleType::CType>(info.handle)), info.name);    \
  }
OVRA_OBJECT_NAME(vk::Image, vk::ObjectType::eImage)
OVRA_OBJECT_NAME(vk::ImageView, vk::ObjectType::eImageView)
OVRA_OBJECT_NAME(vk::Buffer, vk::ObjectType::eBuffer)
OVRA_OBJECT_NAME(vk::ShaderModule, vk::ObjectType::eShaderModule)
OVRA_OBJECT_NAME(vk::PipelineLayout, vk::ObjectType::ePipelineLayout)
OVRA_OBJECT_NAME(vk::Pipeline, vk::ObjectType::ePipeline)
OVRA_OBJECT_NAME(vk::DescriptorSetLayout, vk::ObjectType::eDescriptorSetLayout)
OVRA_OBJECT_NAME(vk::DescriptorPool, vk::ObjectType::eDescriptorPool)
OVRA_OBJECT_NAME(vk::DescriptorSet, vk::ObjectType::eDescriptorSet)
#undef OVRA_OBJECT_NAME

} // namespace ovra::rhi
