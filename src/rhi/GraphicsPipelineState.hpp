#pragma once
// The fixed-function description of a graphics pipeline. A new builder holds
// the defaults below; configuration callbacks change fields or whole records.

#include <cstdint>
#include <vector>

#include "rhi/Vulkan.hpp"

namespace ovra::rhi {

struct GraphicsPipelineState {
  vk::PipelineInputAssemblyStateCreateInfo inputAssembly{.topology = vk::PrimitiveTopology::eTriangleList,
                                                         .primitiveRestartEnable = VK_FALSE};
  vk::PipelineRasterizationStateCreateInfo rasterization{.depthClampEnable = VK_FALSE,
                                                         .rasterizerDiscardEnable = VK_FALSE,
                                                         .polygonMode = vk::PolygonMode::eFill,
                                                         .cullMode = vk::CullModeFlagBits::eBack,
                                                         .frontFace = vk::FrontFace::eCounterClockwise,
                                                         .depthBiasEnable = VK_FALSE,
                                                         .depthBiasConstantFactor = 0.0f,
                                                         .depthBiasClamp = 0.0f,
                                                         .depthBiasSlopeFactor = 0.0f,
                                                         .lineWidth = 1.0f};
  vk::PipelineMultisampleStateCreateInfo multisample{.rasterizationSamples = vk::SampleCountFlagBits::e1,
                                                     .sampleShadingEnable = VK_FALSE,
                                                     .minSampleShading = 0.0f,
                                                     .pSampleMask = nullptr,
                                                     .alphaToCoverageEnable = VK_FALSE,
                                                     .alphaToOneEnable = VK_FALSE};
  vk::PipelineDepthStencilStateCreateInfo depthStencil{.depthTestEnable = VK_TRUE,
                                                       .depthWriteEnable = VK_TRUE,
                                                       .depthCompareOp = vk::CompareOp::eLess,
                                                       .depthBoundsTestEnable = VK_FALSE,
                                                       .stencilTestEnable = VK_FALSE,
                                                       .front = {},
                                                       .back = {},
                                                       .minDepthBounds = 0.0f,
                                                       .maxDepthBounds = 0.0f};
  vk::PipelineViewportStateCreateInfo viewport{.viewportCount = 1, .scissorCount = 1};
  vk::PipelineDynamicStateCreateInfo dynamicState{};
  vk::PipelineColorBlendStateCreateInfo colorBlend{.logicOpEnable = VK_FALSE, .logicOp = vk::LogicOp::eClear};
  vk::PipelineVertexInputStateCreateInfo vertexInput{};
  vk::PipelineTessellationStateCreateInfo tessellation{.patchControlPoints = 0};
  std::vector<vk::DynamicState> dynamicStates{vk::DynamicState::eScissor, vk::DynamicState::eViewport};
  std::vector<vk::Format> colorAttachmentFormats;
  std::vector<vk::PipelineColorBlendAttachmentState> colorBlendAttachments;
  vk::Format depthAttachmentFormat = vk::Format::eUndefined;
  vk::Format stencilAttachmentFormat = vk::Format::eUndefined;
  int32_t lastLocation = -1; ///< highest vertex-attribute location assigned so far
  std::vector<vk::VertexInputAttributeDescription> vertexAttributes;
  std::vector<vk::VertexInputBindingDescription> vertexBindings;

  /// The tessellation record when patch control points are set, else null:
  /// a pipeline without tessellation stages must not carry one.
  const vk::PipelineTessellationStateCreateInfo* tessellationState() const {
    return tessellation.patchControlPoints != 0 ? &tessellation : nullptr;
  }
};

} // namespace ovra::rhi
