/*
 * Turns a list of bindings into a set layout, a pool and its sets, then fills those sets with
 * buffers and images. Creation stores the request first and then builds pool, layout and sets in
 * that order, since allocating a set needs both of the others. A DescriptorWriter gathers bindings
 * through chained calls and writes nothing to Vulkan until it is given a target, so one writer can
 * fill several sets with the same resources.
 */
#include "rhi/Descriptor.hpp"

#include <fmt/format.h>

#include "base/Log.hpp"
#include "rhi/Buffer.hpp"

namespace ovra::rhi {

// With 3 sets, a binding of 1 uniform buffer and another of 4 image samplers give the sizes 3 and
// 12, just enough for allocating every set once.
std::vector<vk::DescriptorPoolSize> descriptorPoolSizes(const std::vector<vk::DescriptorSetLayoutBinding>& bindings,
                                                        uint32_t setCount) {
  std::vector<vk::DescriptorPoolSize> sizes;
  sizes.reserve(bindings.size());
  for (const auto& binding : bindings) {
    sizes.push_back({.type = binding.descriptorType, .descriptorCount = binding.descriptorCount * setCount});
  }
  return sizes;
}

std::expected<std::shared_ptr<Descriptor>, std::string> Descriptor::create(const DescriptorCreateInfo& info) {
  if (!info.device) {
    fatal("Failed to create Descriptor: Device is null");
  }
  std::shared_ptr<Descriptor> descriptor(new Descriptor());
  descriptor->mBindings = info.bindings;
  descriptor->mName = info.name;
  descriptor->mSetCount = info.setCount;
  // The device must be stored before init() runs: when that fails, the half-built object is
  // destroyed on return and its destructor reaches Vulkan through mDevice.
  descriptor->mDevice = info.device;
  if (auto initialised = descriptor->init(); !initialised) {
    return std::unexpected(std::move(initialised.error()));
  }
  return descriptor;
}

std::expected<void, std::string> Descriptor::init() {
  // A pool for no sets is invalid in Vulkan; say so instead of creating one.
  if (mSetCount == 0) {
    return std::unexpected(fmt::format("Failed to create Descriptor {}: Invalid set count 0", mName));
  }
  const vk::Device device = mDevice->getHandle();
  const auto poolSizes = descriptorPoolSizes(mBindings, mSetCount);
  try {
    vk::DescriptorPoolCreateInfo poolInfo{};
    // Vulkan lets sets be handed back with vkFreeDescriptorSets, as the destructor does, only if
    // their pool was created with this flag.
    poolInfo.flags = vk::DescriptorPoolCreateFlagBits::eFreeDescriptorSet;
    poolInfo.maxSets = mSetCount;
    poolInfo.poolSizeCount = static_cast<uint32_t>(poolSizes.size());
    poolInfo.pPoolSizes = poolSizes.data();
    mPool = device.createDescriptorPool(poolInfo);
    mDevice->setObjectName(ObjectNameInfo<vk::DescriptorPool>{fmt::format("{}-Pool", mName), mPool});

    vk::DescriptorSetLayoutCreateInfo layoutInfo{};
    layoutInfo.bindingCount = static_cast<uint32_t>(mBindings.size());
    layoutInfo.pBindings = mBindings.data();
    mLayout = device.createDescriptorSetLayout(layoutInfo);
    mDevice->setObjectName(ObjectNameInfo<vk::DescriptorSetLayout>{fmt::format("{}-Layout", mName), mLayout});
  } catch (const vk::SystemError& error) {
    // Handles made before the exception stay in their members. If the layout fails, for example,
    // the pool is already in mPool and the destructor destroys it.
    return std::unexpected(std::string(error.what()));
  }

  mSets.resize(mSetCount);
  // Vulkan reads one layout for each set it allocates, so the same handle is repeated mSetCount
  // times.
  const std::vector<vk::DescriptorSetLayout> layouts(mSetCount, mLayout);
  vk::DescriptorSetAllocateInfo allocateInfo{};
  allocateInfo.descriptorPool = mPool;
  allocateInfo.descriptorSetCount = mSetCount;
  allocateInfo.pSetLayouts = layouts.data();
  // This pointer overload returns its result instead of throwing, which is why it is checked
  // outside the try block. The handles are written straight into mSets, so the resize above has to
  // come first.
  if (const auto result = device.allocateDescriptorSets(&allocateInfo, mSets.data()); result != vk::Result::eSuccess) {
    mSets.clear(); // nothing was allocated
    return std::unexpected(vk::to_string(result));
  }
  for (uint32_t i = 0; i < mSetCount; ++i) {
    mDevice->setObjectName(ObjectNameInfo<vk::DescriptorSet>{fmt::format("{}-Set#{}", mName, i), mSets[i]});
  }
  return {};
}

// A descriptor whose creation failed part-way comes here too: only what was
// created is released.
Descriptor::~Descriptor() {
  const vk::Device device = mDevice->getHandle();
  try {
    // Sets, pool and layout may still be used by submitted work, and Vulkan forbids freeing a set
    // or destroying its pool before that work has finished.
    device.waitIdle();
  } catch (const vk::SystemError& error) {
    fatal("{}", errorText(error.what()));
  }
  // Sets go back before their pool, because destroying the pool would already invalidate their
  // handles.
  if (mPool && !mSets.empty()) {
    const auto result = static_cast<vk::Result>(VULKAN_HPP_DEFAULT_DISPATCHER.vkFreeDescriptorSets(
        device, mPool, static_cast<uint32_t>(mSets.size()), reinterpret_cast<const VkDescriptorSet*>(mSets.data())));
    if (result != vk::Result::eSuccess) {
      spdlog::warn("Failed to free DescriptorSets of {}", mName);
    }
  }
  if (mPool) {
    device.destroyDescriptorPool(mPool);
  }
  if (mLayout) {
    device.destroyDescriptorSetLayout(mLayout);
  }
}

DescriptorWriter& DescriptorWriter::buffer(uint32_t binding, const Buffer& buffer) {
  // The size before the push is the index the new info will get. Buffer, image, buffer in that
  // order yields the indices 0, 0 and 1, as each kind counts in its own list.
  mEntries.push_back({binding, vk::DescriptorType::eUniformBuffer, mBufferInfos.size()});
  mBufferInfos.push_back({.buffer = buffer.getHandle(), .offset = 0, .range = vk::WholeSize});
  return *this;
}

DescriptorWriter& DescriptorWriter::image(uint32_t binding, vk::ImageView view, vk::Sampler sampler,
                                          vk::ImageLayout layout) {
  mEntries.push_back({binding, vk::DescriptorType::eCombinedImageSampler, mImageInfos.size()});
  mImageInfos.push_back({.sampler = sampler, .imageView = view, .imageLayout = layout});
  return *this;
}

// The layout is created without update-after-bind flags, so the target set must not be in use by
// pending command buffers when this runs.
void DescriptorWriter::update(const Descriptor& descriptor, uint32_t index) const {
  std::vector<vk::WriteDescriptorSet> writes;
  writes.reserve(mEntries.size());
  for (const Entry& entry : mEntries) {
    const bool isBuffer = entry.type == vk::DescriptorType::eUniformBuffer;
    // The entry's type decides which list its index refers to. The pointers lead into the writer's
    // own lists, which stay unchanged until the Vulkan call below has read them.
    writes.push_back({.dstSet = descriptor.getSet(index),
                      .dstBinding = entry.binding,
                      .dstArrayElement = 0,
                      .descriptorCount = 1,
                      .descriptorType = entry.type,
                      .pImageInfo = isBuffer ? nullptr : &mImageInfos[entry.info],
                      .pBufferInfo = isBuffer ? &mBufferInfos[entry.info] : nullptr});
  }
  descriptor.getDevice()->getHandle().updateDescriptorSets(writes, {});
}

void DescriptorWriter::updateAll(const Descriptor& descriptor) const {
  for (uint32_t index = 0; index < descriptor.getSetCount(); ++index) {
    update(descriptor, index);
  }
}

} // namespace ovra::rhi
