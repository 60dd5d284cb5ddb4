/*
 * Starts a pipeline from what main-pass meshes have in common, and sets the depth bias for shadow
 * pipelines. The builder comes back unbuilt, so callers can add to it first.
 */
#include "scene/MeshPipeline.hpp"


#include "rhi/VulkanContext.hpp"
#include "scene/Vertex.hpp"

namespace ovra {

namespace {
constexpr float kShadowBiasConstant = 0.5f;
constexpr float kShadowBiasSlope = 1.5f;
} // namespace

rhi::PipelineBuilder meshPipeline(const rhi::VulkanContext& context, const MeshPipelineInfo& info) {
  rhi::PipelineBuilder builder;
  builder.setName(info.name);
  if (info.sceneDescriptor) {
    builder.addDescriptor(0, info.sceneDescriptor);
  }
  // Vulkan does not allow a push-constant range of size 0, so none is added then.
  if (info.pushConstantSize > 0) {
    builder.addPushConstantRange({.stageFlags = vk::ShaderStageFlagBits::eVertex | vk::ShaderStageFlagBits::eFragment,
                                  .offset = 0,
                                  .size = info.pushConstantSize});
  }
  builder.addVertexBinding(0, vertexLayout())
      .addShader({.filePath = info.vertexShader, .stage = vk::ShaderStageFlagBits::eVertex})
      .addShader({.filePath = info.fragmentShader, .stage = vk::ShaderStageFlagBits::eFragment})
      .addColorAttachment(context.getColorFormat(), info.blend)
      .setDepthFormat(kSceneDepthFormat);
  return builder;
}

void applyShadowBias(rhi::GraphicsPipelineState& state) {
  state.rasterization.depthBiasEnable = VK_TRUE;
  state.rasterization.depthBiasConstantFactor = kShadowBiasConstant;
  state.rasterization.depthBiasClamp = 0.0f;
  // Multiplied by the triangle's depth slope, so surfaces steep to the light are pushed further: a
  // slope of 0.002 adds 0.003. The clamp of 0 above sets no limit on the sum.
  state.rasterization.depthBiasSlopeFactor = kShadowBiasSlope;
}

} // namespace ovra
