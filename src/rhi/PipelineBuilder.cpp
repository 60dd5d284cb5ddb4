/*
 * Collects a pipeline's description through chained calls and turns it into a Pipeline whose
 * costly part runs on a worker thread. build() creates the layout at once, copies everything else
 * into a PipelineJob and hands that job's future to the Pipeline. The job compiles the shaders,
 * creates the pipeline and destroys the modules. A count of running jobs, guarded by a mutex, lets
 * waitForBuilds() block until none is left. Errors in the job travel through the future and
 * surface when the handle is first asked for.
 */
#include "rhi/PipelineBuilder.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include <fmt/format.h>

#include "rhi/BuildCaches.hpp"

namespace ovra::rhi {

namespace {
// Modules are needed only while the pipeline is created; they go even when
// creation throws.
struct ModuleGuard {
  vk::Device device;
  // A reference, so the vector must be declared before the guard and thereby outlive it.
  const std::vector<CompiledShader>& shaders;
  ~ModuleGuard() {
    for (const CompiledShader& shader : shaders) {
      device.destroyShaderModule(shader.module);
    }
  }
};
// The create-info records point at the state's own arrays; a copy of the
// state must be pointed at its own.
void pointAtOwnArrays(GraphicsPipelineState& state) {
  // Call this after the last change to the vectors: growing one may move its storage and leave the
  // record with a stale pointer.
  state.colorBlend.attachmentCount = static_cast<uint32_t>(state.colorBlendAttachments.size());
  state.colorBlend.pAttachments = state.colorBlendAttachments.data();
  state.vertexInput.vertexBindingDescriptionCount = static_cast<uint32_t>(state.vertexBindings.size());
  state.vertexInput.pVertexBindingDescriptions = state.vertexBindings.data();
  state.vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(state.vertexAttributes.size());
  state.vertexInput.pVertexAttributeDescriptions = state.vertexAttributes.data();
  state.dynamicState.dynamicStateCount = static_cast<uint32_t>(state.dynamicStates.size());
  state.dynamicState.pDynamicStates = state.dynamicStates.data();
}
} // namespace

PipelineBuilder& PipelineBuilder::setName(std::string_view name) {
  mName = name;
  return *this;
}

PipelineBuilder& PipelineBuilder::addShader(const ShaderInfo& shader) {
  mShaders.push_back(shader);
  return *this;
}

PipelineBuilder& PipelineBuilder::addDescriptor(uint32_t set, std::shared_ptr<Descriptor> descriptor) {
  // A second descriptor for the same set number replaces the first.
  mDescriptors.insert_or_assign(set, std::move(descriptor));
  return *this;
}

PipelineBuilder& PipelineBuilder::addPushConstantRange(const vk::PushConstantRange& range) {
  // The order of these calls gives the index that Pipeline::pushConstants takes.
  mPushConstantRanges.push_back(range);
  return *this;
}

// Locations run on across bindings: if the first has three attributes they get 0 to 2, and the
// next binding starts at 3. The order of calls and of attributes must therefore match the vertex
// shader's inputs.
PipelineBuilder& PipelineBuilder::addVertexBinding(uint32_t binding, const VertexLayout& layout) {
  mState.vertexBindings.push_back({.binding = binding, .stride = layout.stride, .inputRate = layout.inputRate});
  for (const VertexLayout::Attribute& attribute : layout.attributes) {
    ++mState.lastLocation;
    mState.vertexAttributes.push_back({.location = static_cast<uint32_t>(mState.lastLocation),
                                       .binding = binding,
                                       .format = attribute.format,
                                       .offset = attribute.offset});
  }
  return *this;
}

PipelineBuilder& PipelineBuilder::addColorAttachment(vk::Format format,
                                                     const vk::PipelineColorBlendAttachmentState& blend) {
  // Format and blend state are pushed together so that both lists keep the same length and order.
  mState.colorAttachmentFormats.push_back(format);
  mState.colorBlendAttachments.push_back(blend);
  return *this;
}

PipelineBuilder& PipelineBuilder::setDepthFormat(vk::Format format) {
  mState.depthAttachmentFormat = format;
  return *this;
}

PipelineBuilder& PipelineBuilder::configure(const std::function<void(GraphicsPipelineState&)>& configureFn) {
  // Runs immediately, so it sees only what was added before it, and later calls build on its
  // changes.
  configureFn(mState);
  return *this;
}

namespace {
// Builds still running, for whoever needs every build done.
std::mutex gBuildsMutex;
std::condition_variable gBuildsDone;
// Guarded by gBuildsMutex. build() raises it before the thread starts and the job lowers it when
// it ends.
int gBuildsRunning = 0;

// What building one pipeline takes, owned, so that the build can run on after
// the builder and the names its shader records pointed into are gone.
struct PipelineJob {
  // Shared ownership keeps the device alive for as long as the job exists.
  std::shared_ptr<Device> device;
  std::string name;
  // The three lists run parallel: entry i of each belongs to the i-th shader added.
  std::vector<std::string> shaderPaths;
  std::vector<std::string> entryPoints;
  std::vector<vk::ShaderStageFlagBits> stages;
  GraphicsPipelineState state;
  // Owned by the Pipeline, whose destructor waits for the job before destroying it.
  vk::PipelineLayout layout;

  vk::Pipeline run() {
    // Declared first and so destroyed last: the count drops only after the shader modules are
    // gone, and it drops on an exception too, without which waitForBuilds() would never return.
    struct Finished {
      ~Finished() {
        const std::lock_guard lock(gBuildsMutex);
        --gBuildsRunning;
        gBuildsDone.notify_all();
      }
    } finished;
    const vk::Device handle = device->getHandle();
    std::vector<ShaderInfo> infos;
    for (size_t i = 0; i < shaderPaths.size(); ++i) {
      infos.push_back({.filePath = shaderPaths[i], .stage = stages[i], .entryPoint = entryPoints[i]});
    }
    const std::vector<CompiledShader> shaders = compileShaders(infos, device.get());
    const ModuleGuard guard{handle, shaders};
    std::vector<vk::PipelineShaderStageCreateInfo> stageInfos;
    stageInfos.reserve(shaders.size());
    for (const CompiledShader& shader : shaders) {
      stageInfos.push_back(shader.stageInfo);
    }
    // The copied state still points at the builder's vectors, which may have changed or gone by
    // now.
    pointAtOwnArrays(state);

    // With dynamic rendering these attachment formats stand in for a render pass, which is why
    // renderPass is null below. They must match the attachments in use when drawing.
    vk::PipelineRenderingCreateInfo renderingInfo{};
    renderingInfo.viewMask = 0;
    renderingInfo.colorAttachmentCount = static_cast<uint32_t>(state.colorAttachmentFormats.size());
    renderingInfo.pColorAttachmentFormats = state.colorAttachmentFormats.data();
    renderingInfo.depthAttachmentFormat = state.depthAttachmentFormat;
    renderingInfo.stencilAttachmentFormat = state.stencilAttachmentFormat;

    vk::GraphicsPipelineCreateInfo pipelineInfo{};
    pipelineInfo.pNext = &renderingInfo;
    pipelineInfo.stageCount = static_cast<uint32_t>(stageInfos.size());
    pipelineInfo.pStages = stageInfos.data();
    pipelineInfo.pVertexInputState = &state.vertexInput;
    pipelineInfo.pInputAssemblyState = &state.inputAssembly;
    pipelineInfo.pTessellationState = state.tessellationState();
    pipelineInfo.pViewportState = &state.viewport;
    pipelineInfo.pRasterizationState = &state.rasterization;
    pipelineInfo.pMultisampleState = &state.multisample;
    pipelineInfo.pDepthStencilState = &state.depthStencil;
    pipelineInfo.pColorBlendState = &state.colorBlend;
    pipelineInfo.pDynamicState = &state.dynamicState;
    pipelineInfo.layout = layout;
    pipelineInfo.renderPass = nullptr;
    pipelineInfo.subpass = 0;
    pipelineInfo.basePipelineHandle = nullptr;
    pipelineInfo.basePipelineIndex = 0;
    // Success and PIPELINE_COMPILE_REQUIRED both come back; every other result
    // throws.
    const vk::Pipeline pipeline =
        handle.createGraphicsPipeline(BuildCaches::pipelineCacheOf(handle), pipelineInfo).value;
    device->setObjectName(ObjectNameInfo<vk::Pipeline>{name, pipeline});
    return pipeline;
  }
};
} // namespace

void PipelineBuilder::waitForBuilds() {
  std::unique_lock lock(gBuildsMutex);
  // The count is checked again after every wake-up, since each finishing job notifies even while
  // others run. With nothing running this returns at once. It neither collects results nor reports
  // failures.
  gBuildsDone.wait(lock, [] { return gBuildsRunning == 0; });
}

std::unique_ptr<Pipeline> PipelineBuilder::build(const std::shared_ptr<Device>& device) {
  std::unique_ptr<Pipeline> pipeline(new Pipeline());
  pipeline->mDevice = device;
  const vk::Device handle = device->getHandle();

  // Set numbers are bound unchanged, so the layouts go in ascending order.
  std::vector<uint32_t> setNumbers;
  for (const auto& entry : mDescriptors) {
    setNumbers.push_back(entry.first);
  }
  // A layout's position in the array is its set number, so map order will not do: 2, 0, 1 becomes
  // 0, 1, 2. The numbers must also start at 0 without gaps, as sets 0 and 2 alone would put the
  // second layout at position 1.
  std::ranges::sort(setNumbers);
  // Keeps a repeated build() from appending to the layouts of the last one.
  mSetLayouts.clear();
  for (const uint32_t set : setNumbers) {
    mSetLayouts.push_back(mDescriptors.at(set)->getLayout());
  }
  pointAtOwnArrays(mState);

  vk::PipelineLayoutCreateInfo layoutInfo{};
  layoutInfo.setLayoutCount = static_cast<uint32_t>(mSetLayouts.size());
  layoutInfo.pSetLayouts = mSetLayouts.data();
  layoutInfo.pushConstantRangeCount = static_cast<uint32_t>(mPushConstantRanges.size());
  layoutInfo.pPushConstantRanges = mPushConstantRanges.data();
  pipeline->mLayout = handle.createPipelineLayout(layoutInfo);
  device->setObjectName(ObjectNameInfo<vk::PipelineLayout>{fmt::format("{}-Layout", mName), pipeline->mLayout});
  // The copied map shares ownership, so the descriptors live at least as long as the pipeline that
  // binds them.
  pipeline->mDescriptors = mDescriptors;
  pipeline->mPushConstantRanges = mPushConstantRanges;
  pipeline->mName = mName;

  // The stages' compiles (or cache reads) and the driver's own compile run on
  // a worker thread, so that the next pipeline, the uploads and the rest of
  // the start go on meanwhile.
  PipelineJob job{.device = device, .name = mName, .shaderPaths = {}, .entryPoints = {}, .stages = {},
                  .state = mState, .layout = pipeline->mLayout};
  for (const ShaderInfo& shader : mShaders) {
    job.shaderPaths.emplace_back(shader.filePath);
    job.entryPoints.emplace_back(shader.entryPoint);
    job.stages.push_back(shader.stage);
  }
  {
    const std::lock_guard lock(gBuildsMutex);
    // Counted before the launch, so a waitForBuilds() right after build() cannot miss a job whose
    // thread has yet to start.
    ++gBuildsRunning;
  }
  // The async policy forces a real thread; a deferred job would not run until its result was asked
  // for, leaving the count raised. The lambda is mutable because run() changes the job's own
  // state.
  pipeline->mBuilding = std::async(std::launch::async, [job = std::move(job)]() mutable { return job.run(); });
  return pipeline;
}

} // namespace ovra::rhi
