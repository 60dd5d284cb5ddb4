#pragma once
// Fluent assembly of one graphics pipeline: shaders by file, descriptors by
// set number, push-constant ranges, vertex bindings, attachment formats and a
// configuration callback over the fixed-function state. Lives on the stack of
// the function that builds the pipeline.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rhi/Descriptor.hpp"
#include "rhi/Device.hpp"
#include "rhi/GraphicsPipelineState.hpp"
#include "rhi/Pipeline.hpp"
#include "rhi/ShaderInfo.hpp"
#include "rhi/VertexLayout.hpp"

namespace ovra::rhi {

/// How one vertex record lies in its buffer: stride, rate and the format and
/// offset of each attribute in location order.
class PipelineBuilder {
public:
  PipelineBuilder& setName(std::string_view name);
  /// Stages are compiled and handed to Vulkan in the order they are added.
  PipelineBuilder& addShader(const ShaderInfo& shader);
  /// Registers (or replaces) the descriptor bound as set `set`.
  PipelineBuilder& addDescriptor(uint32_t set, std::shared_ptr<Descriptor> descriptor);
  PipelineBuilder& addPushConstantRange(const vk::PushConstantRange& range);
  /// Adds binding `binding` carrying records of type T; its attribute
  /// locations continue after the last location assigned.
  PipelineBuilder& addVertexBinding(uint32_t binding, const VertexLayout& layout);
  PipelineBuilder& addColorAttachment(vk::Format format, const vk::PipelineColorBlendAttachmentState& blend);
  PipelineBuilder& setDepthFormat(vk::Format format);
  /// Calls `configureFn` at once with the state (an empty callable throws
  /// std::bad_function_call).
  PipelineBuilder& configure(const std::function<void(GraphicsPipelineState&)>& configureFn);

  /// Creates the layout, and starts compiling the shaders and creating the
  /// pipeline on a worker thread: the pipeline waits for it when its handle
  /// is first asked for (binding it). Vulkan failures leave as the bindings'
  /// exceptions, the pipeline's own from that first ask; shader failures are
  /// fatal.
  std::unique_ptr<Pipeline> build(const std::shared_ptr<Device>& device);
  /// Waits until every build started is done (for a count of what they
  /// compiled).
  static void waitForBuilds();

  const std::string& getName() const { return mName; }
  const GraphicsPipelineState& getState() const { return mState; }
  /// The set layouts in set-number order, filled by build.
  const std::vector<vk::DescriptorSetLayout>& getSetLayouts() const { return mSetLayouts; }

private:
  std::string mName;
  std::vector<ShaderInfo> mShaders;
  std::vector<vk::PushConstantRange> mPushConstantRanges;
  std::vector<vk::DescriptorSetLayout> mSetLayouts;
  std::unordered_map<uint32_t, std::shared_ptr<Descriptor>> mDescriptors;
  GraphicsPipelineState mState;
};

} // namespace ovra::rhi
