/*
 * Gathers the fixed-function half of a graphics pipeline into one copyable value. PipelineBuilder
 * fills it through its add and set calls or passes it to a configuration callback, and each build
 * then works on its own copy. The Vulkan records hold counts and raw pointers, while the arrays
 * they describe live in the vectors beside them. The two are joined only when a pipeline is built,
 * so a callback has to edit the vectors: counts and pointers written into the colour-blend,
 * vertex-input or dynamic-state records are overwritten.
 */
#pragma once
// The fixed-function description of a graphics pipeline. A new builder holds
// the defaults below; configuration callbacks change fields or whole records.

#include <cstdint>
#include <vector>

#include "rhi/Vulkan.hpp"

namespace ovra::rhi {

/// Colour attachment blend states the pipelines share: every channel written,
/// either replacing what is there or blended over it by the source alpha.
inline constexpr vk::ColorComponentFlags kWriteAllComponents =
    vk::ColorComponentFlagBits::eR | vk::ColorComponentFlagBits::eG | vk::ColorComponentFlagBits::eB |
    vk::ColorComponentFlagBits::eA;
// With blending off the factors are not consulted. They still spell out source * 1 + destination *
// 0, which gives the same result as replacing.
inline constexpr vk::PipelineColorBlendAttachmentState kOpaqueBlend{.blendEnable = VK_FALSE,
                                                                   .srcColorBlendFactor = vk::BlendFactor::eOne,
                                                                   .dstColorBlendFactor = vk::BlendFactor::eZero,
                                                                   .colorBlendOp = vk::BlendOp::eAdd,
                                                                   .srcAlphaBlendFactor = vk::BlendFactor::eOne,
                                                                   .dstAlphaBlendFactor = vk::BlendFactor::eZero,
                                                                   .alphaBlendOp = vk::BlendOp::eAdd,
                                                                   .colorWriteMask = kWriteAllComponents};
inline constexpr vk::PipelineColorBlendAttachmentState kAlphaBlend{
    .blendEnable = VK_TRUE,
    .srcColorBlendFactor = vk::BlendFactor::eSrcAlpha,
    .dstColorBlendFactor = vk::BlendFactor::eOneMinusSrcAlpha,
    .colorBlendOp = vk::BlendOp::eAdd,
    .srcAlphaBlendFactor = vk::BlendFactor::eOne,
    .dstAlphaBlendFactor = vk::BlendFactor::eOneMinusSrcAlpha,
    .alphaBlendOp = vk::BlendOp::eAdd,
    .colorWriteMask = kWriteAllComponents};

struct GraphicsPipelineState {
  vk::PipelineInputAssemblyStateCreateInfo inputAssembly{.topology = vk::PrimitiveTopology::eTriangleList,
                                                         .primitiveRestartEnable = VK_FALSE};
  // The bias factors have no effect until depthBiasEnable is set. A line width other than 1.0
  // needs the device's wideLines feature.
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
  // The sample count has to agree with the attachments drawn into, so a pipeline for a
  // multisampled image must change it.
  vk::PipelineMultisampleStateCreateInfo multisample{.rasterizationSamples = vk::SampleCountFlagBits::e1,
                                                     .sampleShadingEnable = VK_FALSE,
                                                     .minSampleShading = 0.0f,
                                                     .pSampleMask = nullptr,
                                                     .alphaToCoverageEnable = VK_FALSE,
                                                     .alphaToOneEnable = VK_FALSE};
  // With eLess a fragment at exactly the stored depth is rejected, so a second pass over the same
  // geometry needs another compare operation.
  vk::PipelineDepthStencilStateCreateInfo depthStencil{.depthTestEnable = VK_TRUE,
                                                       .depthWriteEnable = VK_TRUE,
                                                       .depthCompareOp = vk::CompareOp::eLess,
                                                       .depthBoundsTestEnable = VK_FALSE,
                                                       .stencilTestEnable = VK_FALSE,
                                                       .front = {},
                                                       .back = {},
                                                       .minDepthBounds = 0.0f,
                                                       .maxDepthBounds = 0.0f};
  // Only the counts are given because the rectangles are dynamic state: each command buffer must
  // set them before drawing. Removing either entry from dynamicStates means supplying its
  // rectangles here.
  vk::PipelineViewportStateCreateInfo viewport{.viewportCount = 1, .scissorCount = 1};
  vk::PipelineDynamicStateCreateInfo dynamicState{};
  vk::PipelineColorBlendStateCreateInfo colorBlend{.logicOpEnable = VK_FALSE, .logicOp = vk::LogicOp::eClear};
  vk::PipelineVertexInputStateCreateInfo vertexInput{};
  vk::PipelineTessellationStateCreateInfo tessellation{.patchControlPoints = 0};
  std::vector<vk::DynamicState> dynamicStates{vk::DynamicState::eScissor, vk::DynamicState::eViewport};
  // Runs parallel to colorBlendAttachments: entry i of both describes colour attachment i, so a
  // callback that changes one must keep the other the same length.
  std::vector<vk::Format> colorAttachmentFormats;
  std::vector<vk::PipelineColorBlendAttachmentState> colorBlendAttachments;
  // eUndefined tells Vulkan that the pipeline draws without a depth attachment.
  vk::Format depthAttachmentFormat = vk::Format::eUndefined;
  vk::Format stencilAttachmentFormat = vk::Format::eUndefined;
  // Starts at -1 because addVertexBinding increments before it assigns, which makes the first
  // location 0.
  int32_t lastLocation = -1; ///< highest vertex-attribute location assigned so far
  std::vector<vk::VertexInputAttributeDescription> vertexAttributes;
  std::vector<vk::VertexInputBindingDescription> vertexBindings;

  /// The tessellation record when patch control points are set, else null:
  /// a pipeline without tessellation stages must not carry one.
  const vk::PipelineTessellationStateCreateInfo* tessellationState() const {
    // The pointer leads into this object, so it must be taken from the copy that outlives the
    // pipeline's creation.
    return tessellation.patchControlPoints != 0 ? &tessellation : nullptr;
  }
};

} // namespace ovra::rhi
