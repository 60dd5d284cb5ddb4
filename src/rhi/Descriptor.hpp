#pragma once
// One descriptor-set slot of a pipeline: a set layout, a pool sized exactly
// for it and a fixed number of sets (normally one per frame slot). The owner
// writes the sets; a Pipeline binds the set of the frame being recorded.

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rhi/Device.hpp"

namespace ovra::rhi {

struct DescriptorCreateInfo {
  std::vector<vk::DescriptorSetLayoutBinding> bindings{};
  uint32_t setCount = 1;
  std::string_view name{};
  std::shared_ptr<Device> device{};
};

/// One pool size per binding, in binding order (equal types are not merged):
/// the binding's descriptor count times the number of sets.
std::vector<vk::DescriptorPoolSize> descriptorPoolSizes(const std::vector<vk::DescriptorSetLayoutBinding>& bindings,
                                                        uint32_t setCount);

class Descriptor {
public:
  static std::expected<std::shared_ptr<Descriptor>, std::string> create(const DescriptorCreateInfo& info);
  ~Descriptor();
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  const vk::DescriptorSetLayout& getLayout() const { return mLayout; }
  /// No range check: `index` must be below getSetCount().
  const vk::DescriptorSet& getSet(uint32_t index) const { return mSets[index]; }
  uint32_t getSetCount() const { return static_cast<uint32_t>(mSets.size()); }
  const std::vector<vk::DescriptorSetLayoutBinding>& getBindings() const { return mBindings; }
  const std::string& getName() const { return mName; }
  const std::shared_ptr<Device>& getDevice() const { return mDevice; }

private:
  Descriptor() = default;
  std::expected<void, std::string> init();

  std::vector<vk::DescriptorSet> mSets;
  std::vector<vk::DescriptorSetLayoutBinding> mBindings;
  vk::DescriptorSetLayout mLayout;
  vk::DescriptorPool mPool;
  std::string mName;
  uint32_t mSetCount = 0;
  std::shared_ptr<Device> mDevice;
};

class Buffer;

/// Collects the bindings of one descriptor set and writes them in one call:
/// whole uniform buffers and combined image samplers.
class DescriptorWriter {
public:
  DescriptorWriter& buffer(uint32_t binding, const Buffer& buffer);
  DescriptorWriter& image(uint32_t binding, vk::ImageView view, vk::Sampler sampler,
                          vk::ImageLayout layout = vk::ImageLayout::eShaderReadOnlyOptimal);
  /// Writes what was collected into set `index` of `descriptor`.
  void update(const Descriptor& descriptor, uint32_t index) const;
  /// The same bindings into every set of `descriptor`.
  void updateAll(const Descriptor& descriptor) const;

private:
  struct Entry {
    uint32_t binding;
    vk::DescriptorType type;
    size_t info; ///< index into the buffer or the image infos
  };
  std::vector<Entry> mEntries;
  std::deque<vk::DescriptorBufferInfo> mBufferInfos;
  std::deque<vk::DescriptorImageInfo> mImageInfos;
};

} // namespace ovra::rhi
