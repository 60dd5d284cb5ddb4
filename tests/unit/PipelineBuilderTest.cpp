/*
 * Checks the pipeline description that PipelineBuilder collects, before any Vulkan pipeline is
 * made from it, so no device is needed. Calls on the builder chain, and each adds to or edits one
 * GraphicsPipelineState, which getState() shows. Vertex bindings are order-dependent, because
 * attribute locations are numbered on from the last one used. The last test covers
 * descriptorPoolSizes(), which turns layout bindings into pool sizes.
 */
#include <functional>

#include <gtest/gtest.h>

#include "rhi/PipelineBuilder.hpp"
#include "scene/Vertex.hpp"

namespace ovra::rhi {
namespace {

TEST(PipelineBuilderState, DefaultsDescribeAnOpaqueDepthTestedTriangleList) {
  // Kept by value: the builder is a temporary that is gone at the end of this statement.
  const GraphicsPipelineState state = PipelineBuilder().getState();
  EXPECT_EQ(state.inputAssembly.sType, vk::StructureType::ePipelineInputAssemblyStateCreateInfo);
  EXPECT_EQ(state.inputAssembly.topology, vk::PrimitiveTopology::eTriangleList);
  EXPECT_EQ(state.rasterization.polygonMode, vk::PolygonMode::eFill);
  EXPECT_EQ(state.rasterization.cullMode, vk::CullModeFlags(vk::CullModeFlagBits::eBack));
  EXPECT_EQ(state.rasterization.frontFace, vk::FrontFace::eCounterClockwise);
  EXPECT_EQ(state.rasterization.lineWidth, 1.0f);
  EXPECT_FALSE(state.rasterization.depthBiasEnable);
  EXPECT_EQ(state.multisample.rasterizationSamples, vk::SampleCountFlagBits::e1);
  EXPECT_TRUE(state.depthStencil.depthTestEnable);
  EXPECT_TRUE(state.depthStencil.depthWriteEnable);
  EXPECT_EQ(state.depthStencil.depthCompareOp, vk::CompareOp::eLess);
  // Viewport and scissor are dynamic states, set while recording commands. The pipeline still has
  // to state how many there are, but the pointer to their values may stay null.
  EXPECT_EQ(state.viewport.viewportCount, 1u);
  EXPECT_EQ(state.viewport.scissorCount, 1u);
  EXPECT_EQ(state.viewport.pViewports, nullptr);
  EXPECT_FALSE(state.colorBlend.logicOpEnable);
  EXPECT_EQ(state.dynamicStates, (std::vector{vk::DynamicState::eScissor, vk::DynamicState::eViewport}));
  // eUndefined tells Vulkan that the pipeline has no such attachment, so depth testing, though on
  // by default, needs setDepthFormat() to have something to test against.
  EXPECT_EQ(state.depthAttachmentFormat, vk::Format::eUndefined);
  EXPECT_EQ(state.stencilAttachmentFormat, vk::Format::eUndefined);
  // The last location in use, not the next free one. Starting from -1 gives the first attribute
  // location 0.
  EXPECT_EQ(state.lastLocation, -1);
  EXPECT_EQ(state.tessellation.patchControlPoints, 0u);
  EXPECT_EQ(state.tessellationState(), nullptr);
}

TEST(PipelineBuilderState, VertexThenInstanceBindingsContinueTheLocations) {
  PipelineBuilder builder;
  // The order of these calls fixes the shader locations: the vertex layout takes 0 to 2 and the
  // instance matrix 3 to 6. Swapped, the matrix would come first and shader inputs would no longer
  // match.
  builder.addVertexBinding(0, ovra::vertexLayout()).addVertexBinding(1, ovra::instanceMatrixLayout());
  const GraphicsPipelineState& state = builder.getState();

  ASSERT_EQ(state.vertexBindings.size(), 2u);
  EXPECT_EQ(state.vertexBindings[0].binding, 0u);
  // Two vec3 and one vec2 of floats: 12 + 12 + 8 = 32 bytes. The instance stride below is a 4x4
  // float matrix, 4 * 16 = 64 bytes.
  EXPECT_EQ(state.vertexBindings[0].stride, 32u);
  EXPECT_EQ(state.vertexBindings[0].inputRate, vk::VertexInputRate::eVertex);
  EXPECT_EQ(state.vertexBindings[1].binding, 1u);
  EXPECT_EQ(state.vertexBindings[1].stride, 64u);
  EXPECT_EQ(state.vertexBindings[1].inputRate, vk::VertexInputRate::eInstance);

  struct Expected {
    uint32_t binding;
    vk::Format format;
    uint32_t offset;
  };
  constexpr auto vec3 = vk::Format::eR32G32B32Sfloat;
  constexpr auto vec4 = vk::Format::eR32G32B32A32Sfloat;
  // A vertex attribute holds at most four components, so the matrix is passed as four vec4 columns
  // 16 bytes apart. Offsets start again at 0 for the second binding, while locations run on. The
  // index in this array is the expected location.
  const Expected expected[] = {{0, vec3, 0},  {0, vec3, 12}, {0, vk::Format::eR32G32Sfloat, 24},
                               {1, vec4, 0},  {1, vec4, 16}, {1, vec4, 32},
                               {1, vec4, 48}};
  // Must stop the test on a mismatch, since the loop below indexes both arrays by the same count.
  ASSERT_EQ(state.vertexAttributes.size(), std::size(expected));
  for (uint32_t location = 0; location < std::size(expected); ++location) {
    const auto& attribute = state.vertexAttributes[location];
    EXPECT_EQ(attribute.location, location);
    EXPECT_EQ(attribute.binding, expected[location].binding) << location;
    EXPECT_EQ(attribute.format, expected[location].format) << location;
    EXPECT_EQ(attribute.offset, expected[location].offset) << location;
  }
  EXPECT_EQ(state.lastLocation, 6);
}

TEST(PipelineBuilderState, ConfigureEditsTheStateInPlace) {
  PipelineBuilder builder;
  // Each call appends one format and one blend state. Vulkan matches the two lists by index, so
  // they must stay equally long and in the same order.
  builder.addColorAttachment(vk::Format::eB8G8R8A8Unorm, {.blendEnable = VK_TRUE})
      .addColorAttachment(vk::Format::eR8G8B8A8Unorm, {.blendEnable = VK_FALSE})
      .setDepthFormat(vk::Format::eD32Sfloat)
      .configure([](GraphicsPipelineState& state) {
        // The callback receives the builder's own state by reference, so what it sets is still
        // there when getState() is read afterwards.
        state.inputAssembly.topology = vk::PrimitiveTopology::ePatchList;
        // Replaces the whole record. The designated initializer leaves sType at its default, which
        // is the right structure type, as checked below.
        state.tessellation = vk::PipelineTessellationStateCreateInfo{.patchControlPoints = 4};
        state.rasterization.polygonMode = vk::PolygonMode::eLine;
      });
  const GraphicsPipelineState& state = builder.getState();
  EXPECT_EQ(state.colorAttachmentFormats,
            (std::vector{vk::Format::eB8G8R8A8Unorm, vk::Format::eR8G8B8A8Unorm}));
  ASSERT_EQ(state.colorBlendAttachments.size(), 2u);
  EXPECT_TRUE(state.colorBlendAttachments[0].blendEnable);
  EXPECT_FALSE(state.colorBlendAttachments[1].blendEnable);
  EXPECT_EQ(state.depthAttachmentFormat, vk::Format::eD32Sfloat);
  EXPECT_EQ(state.inputAssembly.topology, vk::PrimitiveTopology::ePatchList);
  EXPECT_EQ(state.rasterization.polygonMode, vk::PolygonMode::eLine);
  ASSERT_NE(state.tessellationState(), nullptr);
  EXPECT_EQ(state.tessellationState()->sType, vk::StructureType::ePipelineTessellationStateCreateInfo);
  EXPECT_EQ(state.tessellationState()->patchControlPoints, 4u);

  // An empty std::function throws when called, and configure() lets that through instead of
  // skipping the edit silently.
  EXPECT_THROW(builder.configure(std::function<void(GraphicsPipelineState&)>{}), std::bad_function_call);
}

// The patch topology does not bring a tessellation record with it: patchControlPoints is still 0
// here, so tessellationState() gives null. Code that switches to patches must set the control
// points as well, as the test above does with 4.
TEST(PipelineBuilderState, PatchTopologyAloneCarriesNoTessellationRecord) {
  PipelineBuilder builder;
  builder.configure([](GraphicsPipelineState& state) {
    state.inputAssembly.topology = vk::PrimitiveTopology::ePatchList;
  });
  EXPECT_EQ(builder.getState().tessellationState(), nullptr);
}

TEST(DescriptorPoolSizes, OneEntryPerBindingScaledBySetCount) {
  const std::vector<vk::DescriptorSetLayoutBinding> bindings = {
      {.binding = 0, .descriptorType = vk::DescriptorType::eUniformBuffer, .descriptorCount = 1},
      {.binding = 1, .descriptorType = vk::DescriptorType::eUniformBuffer, .descriptorCount = 1},
      {.binding = 2, .descriptorType = vk::DescriptorType::eCombinedImageSampler, .descriptorCount = 2},
  };
  // The pool must serve three sets, so each binding's count is multiplied by 3: 1, 1 and 2 become
  // 3, 3 and 6. Two entries of one type are valid, as Vulkan adds them up.
  const auto sizes = descriptorPoolSizes(bindings, 3);
  ASSERT_EQ(sizes.size(), 3u); // equal types are not merged
  EXPECT_EQ(sizes[0].type, vk::DescriptorType::eUniformBuffer);
  EXPECT_EQ(sizes[0].descriptorCount, 3u);
  EXPECT_EQ(sizes[1].type, vk::DescriptorType::eUniformBuffer);
  EXPECT_EQ(sizes[1].descriptorCount, 3u);
  EXPECT_EQ(sizes[2].type, vk::DescriptorType::eCombinedImageSampler);
  EXPECT_EQ(sizes[2].descriptorCount, 6u);
}

} // namespace
} // namespace ovra::rhi
