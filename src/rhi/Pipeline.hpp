#pragma once
// A graphics pipeline for dynamic rendering with its layout, push-constant
// ranges and the descriptors that feed its set slots. Made by PipelineBuilder,
// which builds the pipeline itself on a worker thread: the pipeline is waited
// for when it is first bound.

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "rhi/Descriptor.hpp"
#include "rhi/Device.hpp"
#include "rhi/Frame.hpp"

namespace ovra::rhi {

class Pipeline {
public:
  ~Pipeline();
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  /// Binds the pipeline and, for every registered set number, that
  /// descriptor's set for this frame slot (frameIndex modulo its set count).
  void bind(const Frame& frame, const vk::CommandBuffer& cmd) const;
  /// Pushes exactly the bytes of range `rangeIndex` read from `data`; an index
  /// past the declared ranges is fatal.
  void pushConstants(const void* data, const vk::CommandBuffer& cmd, uint32_t rangeIndex = 0) const;

  /// The pipeline, once its build is done: waits for a build still running
  /// (PipelineBuilder::build). Called from one thread at a time, as drawing is.
  vk::Pipeline getHandle() const;
  vk::PipelineLayout getLayout() const { return mLayout; }
  const std::vector<vk::PushConstantRange>& getPushConstantRanges() const { return mPushConstantRanges; }
  const std::unordered_map<uint32_t, std::shared_ptr<Descriptor>>& getDescriptors() const { return mDescriptors; }
  const std::string& getName() const { return mName; }

private:
  friend class PipelineBuilder;
  Pipeline() = default;

  std::shared_ptr<Device> mDevice;
  mutable std::future<vk::Pipeline> mBuilding; ///< the build, until its pipeline is taken
  mutable vk::Pipeline mPipeline;
  vk::PipelineLayout mLayout;
  std::vector<vk::PushConstantRange> mPushConstantRanges;
  std::unordered_map<uint32_t, std::shared_ptr<Descriptor>> mDescriptors;
  std::string mName;
};

} // namespace ovra::rhi
