/*
 * Takes the pipeline from its worker thread on first use, records its binds and push constants,
 * and on destruction waits for an unfinished build before releasing the layout that build uses.
 */
#include "rhi/Pipeline.hpp"

#include "base/Log.hpp"

namespace ovra::rhi {

Pipeline::~Pipeline() {
  const vk::Device device = mDevice->getHandle();
  if (mBuilding.valid()) {
    try {
      mPipeline = mBuilding.get();
    } catch (const std::exception&) {
      // A build that failed made nothing to destroy; whoever waits on it
      // first is told why.
    }
  }
  if (mPipeline) {
    device.destroyPipeline(mPipeline);
  }
  if (mLayout) {
    device.destroyPipelineLayout(mLayout);
  }
}

vk::Pipeline Pipeline::getHandle() const {
  // get() empties the future, so later calls return the stored handle. A failed build rethrows its
  // exception here.
  if (mBuilding.valid()) {
    mPipeline = mBuilding.get();
  }
  return mPipeline;
}

void Pipeline::bind(const Frame& frame, const vk::CommandBuffer& cmd) const {
  cmd.bindPipeline(vk::PipelineBindPoint::eGraphics, getHandle());
  for (const auto& [set, descriptor] : mDescriptors) {
    // A descriptor with one set serves every slot, since any index modulo 1 is 0.
    const vk::DescriptorSet& descriptorSet = descriptor->getSet(frame.frameIndex % descriptor->getSetCount());
    cmd.bindDescriptorSets(vk::PipelineBindPoint::eGraphics, mLayout, set, 1, &descriptorSet, 0, nullptr);
  }
}

void Pipeline::pushConstants(const void* data, const vk::CommandBuffer& cmd, uint32_t rangeIndex) const {
  if (rangeIndex >= mPushConstantRanges.size()) {
    fatal("Invalid PushConstantRange index: {}, the Pipeline ({}) was created with {} range(s).", rangeIndex, mName,
          mPushConstantRanges.size());
  }
  const vk::PushConstantRange& range = mPushConstantRanges[rangeIndex];
  // `data` points at the first byte of this range, not of the whole block, and must hold
  // range.size bytes.
  cmd.pushConstants(mLayout, range.stageFlags, range.offset, range.size, data);
}

} // namespace ovra::rhi
