/*
 * Draws a full-screen pass that samples the scene's depth image and blends its result over a
 * finished colour picture. The constructor builds the sampler, descriptor and pipeline once. Both
 * render overloads only prepare the target's barrier, view and extent, then share record, which
 * writes the commands into the frame's buffer. When the depth image is replaced, setDepthImage has
 * to point the descriptor at the new one before the next render.
 */
#include "scene/EdgeDetect.hpp"

#include "base/Log.hpp"
#include "rhi/Descriptor.hpp"
#include "rhi/Image.hpp"
#include "rhi/Pipeline.hpp"
#include "rhi/PipelineBuilder.hpp"
#include "rhi/Sampler.hpp"
#include "rhi/VulkanContext.hpp"

using namespace ovra;

// The block is copied to the shader byte for byte, so its layout is pinned here: 16 bytes before
// threshold, then four 4-byte fields, 16 + 4 * 4 = 32. A moved field stops the build instead of
// feeding the shader wrong values.
static_assert(sizeof(EdgeDetectPush) == 32);
static_assert(offsetof(EdgeDetectPush, threshold) == 16);
static_assert(offsetof(EdgeDetectPush, mode) == 20);
static_assert(offsetof(EdgeDetectPush, nearPlane) == 24);
static_assert(offsetof(EdgeDetectPush, farPlane) == 28);

namespace {
// No vertex buffer is bound, so the vertex shader has to work from the vertex index alone.
constexpr uint32_t kFullScreenTriangle = 3;
} // namespace

// The depth image must not be null, as createResources writes its view into the descriptor
// straight away.
EdgeDetect::EdgeDetect(std::shared_ptr<rhi::VulkanContext> context, std::shared_ptr<rhi::Image> depthImage,
                       const glm::vec3& edgeColor, bool debugMode)
    : mContext(std::move(context)), mDepthImage(std::move(depthImage)), mEdgeColor(edgeColor, 1.0f),
      mMode(debugMode ? 1u : 0u) {
  createResources();
}

// The context goes last, so the objects made from its device are released first.
EdgeDetect::~EdgeDetect() {
  mSampler.reset();
  mPipeline.reset();
  mDescriptor.reset();
  mDepthImage.reset();
  mContext.reset();
}

void EdgeDetect::createResources() {
  const auto device = mContext->getDevice();
  // Nearest filtering returns stored depths, never a blend of two surfaces, and lookups beyond the
  // border repeat the edge texel. Without a compare operation the shader reads the depth itself.
  auto sampler = rhi::Sampler::create({.filter = vk::Filter::eNearest,
                                       .mipmapMode = vk::SamplerMipmapMode::eNearest,
                                       .addressMode = vk::SamplerAddressMode::eClampToEdge,
                                       .compareOp = std::nullopt,
                                       .maxLod = 0.0f,
                                       .borderColor = vk::BorderColor::eFloatOpaqueWhite,
                                       .device = device});
  if (!sampler) {
    fatal("{}", errorText(sampler.error()));
  }
  mSampler = std::move(*sampler);

  auto descriptor = rhi::Descriptor::create({.bindings = {{.binding = 0,
                                                           .descriptorType = vk::DescriptorType::eCombinedImageSampler,
                                                           .descriptorCount = 1,
                                                           .stageFlags = vk::ShaderStageFlagBits::eFragment}},
                                             .setCount = 1,
                                             .name = "EdgeDetect-Descriptor",
                                             .device = device});
  if (!descriptor) {
    fatal("{}", errorText(descriptor.error()));
  }
  mDescriptor = std::move(*descriptor);

  // Needs the sampler and the descriptor, so it can't move further up.
  writeDescriptor();

  // The colour becomes source * a + picture * (1 - a): at alpha 0.25, a source of 1.0 over 0.2
  // gives 0.25 + 0.15 = 0.4. Alpha 0 leaves the picture's colour as it was.
  const vk::PipelineColorBlendAttachmentState blend{
      .blendEnable = VK_TRUE,
      .srcColorBlendFactor = vk::BlendFactor::eSrcAlpha,
      .dstColorBlendFactor = vk::BlendFactor::eOneMinusSrcAlpha,
      .colorBlendOp = vk::BlendOp::eAdd,
      .srcAlphaBlendFactor = vk::BlendFactor::eSrcAlpha,
      .dstAlphaBlendFactor = vk::BlendFactor::eOneMinusSrcAlpha,
      .alphaBlendOp = vk::BlendOp::eAdd,
      .colorWriteMask = vk::ColorComponentFlagBits::eR | vk::ColorComponentFlagBits::eG |
                        vk::ColorComponentFlagBits::eB | vk::ColorComponentFlagBits::eA};
  rhi::PipelineBuilder builder;
  mPipeline = builder.setName("EdgeDetectPipeline")
                  .addDescriptor(0, mDescriptor)
                  .addPushConstantRange({.stageFlags = vk::ShaderStageFlagBits::eFragment,
                                         .offset = 0,
                                         .size = sizeof(EdgeDetectPush)})
                  .addShader({.filePath = "assets/shaders/edgedetect.vert.glsl",
                              .stage = vk::ShaderStageFlagBits::eVertex})
                  .addShader({.filePath = "assets/shaders/edgedetect.frag.glsl",
                              .stage = vk::ShaderStageFlagBits::eFragment})
                  .addColorAttachment(mContext->getSwapchain()->getFormat(), blend)
                  .configure([](rhi::GraphicsPipelineState& state) {
                    // Without culling the triangle's winding doesn't matter. Depth test and writes
                    // are off because the pass has no depth attachment; the depth image is its
                    // input.
                    state.rasterization.cullMode = vk::CullModeFlagBits::eNone;
                    state.depthStencil.depthTestEnable = VK_FALSE;
                    state.depthStencil.depthWriteEnable = VK_FALSE;
                  })
                  .build(device);
}

// Call it between frames: a descriptor set in use by pending commands must not be updated, and
// endFrame leaves the queue drained.
void EdgeDetect::setDepthImage(std::shared_ptr<rhi::Image> depthImage) {
  mDepthImage = std::move(depthImage);
  writeDescriptor();
}

// The layout named here is a promise about the moment of drawing, which record keeps by
// transitioning the image first.
void EdgeDetect::writeDescriptor() {
  rhi::DescriptorWriter()
      .image(0, mDepthImage->getImageView(), mSampler->getHandle(), vk::ImageLayout::eDepthReadOnlyOptimal)
      .update(*mDescriptor, 0);
}

// The swapchain is fetched on every call, since a rebuild replaces the object.
void EdgeDetect::render(const rhi::Frame& frame) {
  rhi::Swapchain* swapchain = mContext->getSwapchain();
  const vk::ImageMemoryBarrier2 target = swapchain->transitionImage(frame.imageIndex, rhi::kColorAttachmentState);
  record(frame, target, swapchain->getImageView(frame.imageIndex), swapchain->getExtent());
}

// The target must have the swapchain's colour format, because the pipeline was built for it.
void EdgeDetect::render(const rhi::Frame& frame, rhi::Image& target) {
  const vk::ImageMemoryBarrier2 barrier = target.transition(rhi::kColorAttachmentState);
  record(frame, barrier, target.getImageView(), target.getExtent());
}

void EdgeDetect::record(const rhi::Frame& frame, const vk::ImageMemoryBarrier2& targetBarrier, vk::ImageView target,
                        vk::Extent2D extent) {
  const vk::CommandBuffer cmd = frame.commandBuffer;
  // Both barriers come before beginRendering, as layout transitions are not allowed inside it.
  rhi::recordBarrier(cmd, mDepthImage->transition(rhi::kDepthReadState));
  rhi::recordBarrier(cmd, targetBarrier);

  // Scissor and viewport follow the extent passed in, so one pipeline serves targets of different
  // sizes.
  const vk::Rect2D area{{0, 0}, extent};
  cmd.setScissor(0, 1, &area);
  const vk::Viewport viewport{0.0f, 0.0f, float(extent.width), float(extent.height), 0.0f, 1.0f};
  cmd.setViewport(0, 1, &viewport);

  // Loading keeps the picture already drawn; clearing would leave the blend nothing to work on.
  const vk::RenderingAttachmentInfo colour{.imageView = target,
                                           .imageLayout = vk::ImageLayout::eColorAttachmentOptimal,
                                           .loadOp = vk::AttachmentLoadOp::eLoad,
                                           .storeOp = vk::AttachmentStoreOp::eStore};
  cmd.beginRendering({.renderArea = area, .layerCount = 1, .colorAttachmentCount = 1, .pColorAttachments = &colour});
  mPipeline->bind(frame, cmd);
  const EdgeDetectPush push = pushBlock();
  mPipeline->pushConstants(&push, cmd);
  cmd.draw(kFullScreenTriangle, 1, 0, 0);
  cmd.endRendering();
}
