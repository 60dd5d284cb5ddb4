/*
 * Draws one triangle through pipelines made by PipelineBuilder and judges them by the pixels and
 * depths read back from the GPU. Before each test the fixture creates a colour and a depth target
 * and uploads the triangle with one instance matrix. A test configures a builder, builds the
 * pipeline and passes it to render(), which clears the targets, binds the pipeline, records the
 * test's draw and returns the colour bytes. depthAt() reads what the latest render() left, so it
 * has to come after one. The last test draws nothing and checks descriptor replacement and a fatal
 * error instead.
 */
#include <array>
#include <cstring>
#include <deque>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "rhi/GraphicsPipelineState.hpp"
#include "rhi/PipelineBuilder.hpp"
#include "scene/Vertex.hpp"
#include "rhi/Sampler.hpp"
#include "rhi/Upload.hpp"
#include "support/GpuTest.hpp"
#include "support/TestShaders.hpp"

namespace ovra::rhi {
namespace {

using Rgba = std::array<uint8_t, 4>;

constexpr uint32_t kSize = 64;
constexpr vk::Format kColorFormat = vk::Format::eR8G8B8A8Unorm;
constexpr vk::Format kDepthFormat = vk::Format::eD32Sfloat;
// Serves twice in render(): as the state the barrier moves the colour target into, and as the
// state readImage() is told the image is in. The two must agree, or the readback would start from
// the wrong layout.
constexpr ImageState kColorWritten{vk::ImageLayout::eColorAttachmentOptimal,
                                   vk::AccessFlagBits2::eColorAttachmentWrite,
                                   vk::PipelineStageFlagBits2::eColorAttachmentOutput};
// The depth test both reads and writes, and it may run before or after the fragment shader, so
// both accesses and both test stages are named.
constexpr ImageState kDepthWritten{vk::ImageLayout::eDepthAttachmentOptimal,
                                   vk::AccessFlagBits2::eDepthStencilAttachmentRead |
                                       vk::AccessFlagBits2::eDepthStencilAttachmentWrite,
                                   vk::PipelineStageFlagBits2::eEarlyFragmentTests |
                                       vk::PipelineStageFlagBits2::eLateFragmentTests};
// A counter-clockwise triangle around the centre of the target at depth 0.5.
constexpr std::array<Vertex, 3> kTriangle = {
    Vertex{{-0.8f, 0.8f, 0.5f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f}},
    Vertex{{0.8f, 0.8f, 0.5f}, {0.0f, 0.0f, 1.0f}, {1.0f, 1.0f}},
    Vertex{{0.0f, -0.8f, 0.5f}, {0.0f, 0.0f, 1.0f}, {0.5f, 0.0f}},
};

class PipelineTest : public test::GpuTest {
protected:
  void SetUp() override {
    mColor = createImage(vk::ImageUsageFlagBits::eColorAttachment, kColorFormat, "Test-ColorTarget");
    mDepth = createImage(vk::ImageUsageFlagBits::eDepthStencilAttachment, kDepthFormat, "Test-DepthTarget");
    mVertices = uploadBuffer(context(), std::as_bytes(std::span(kTriangle)), vk::BufferUsageFlagBits::eVertexBuffer,
                             "Test-VertexBuffer");
    // Half size: the instance matrix must reach the shader for the triangle
    // to shrink.
    const std::array<glm::mat4, 1> instances = {glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 1.0f))};
    mInstances = uploadBuffer(context(), std::as_bytes(std::span(instances)), vk::BufferUsageFlagBits::eVertexBuffer,
                              "Test-InstanceBuffer");
  }

  static std::shared_ptr<Image> createImage(vk::ImageUsageFlags usage, vk::Format format, std::string_view name) {
    auto image = Image::create(
        {.width = kSize, .height = kSize, .usage = usage, .format = format, .name = name, .device = device()});
    EXPECT_TRUE(image.has_value()) << image.error();
    return *image;
  }

  /// Writes a shader source and returns its path, which lives as long as the
  /// test (shader requests only view their paths).
  std::string_view shader(std::string_view name, std::string_view source) {
    // Returns a view into the stored string. A deque keeps its elements in place when it grows at
    // the end, so views from earlier calls stay valid; a vector could move the strings and leave
    // those views dangling.
    return mShaderPaths.emplace_back(mDir.write(name, source).string());
  }

  /// Clears both targets, lets `draw` record with the pipeline bound for
  /// `frameIndex`, and returns the colour pixels.
  std::vector<uint8_t> render(const Pipeline& pipeline, uint32_t frameIndex, bool withColor,
                              const std::function<void(const vk::CommandBuffer&)>& draw) const {
    context().submitImmediate([&](const vk::CommandBuffer& cmd) {
      // Both barriers are recorded even when withColor is false, because the colour image is read
      // back at the end in every case and must be in the layout given there. The old contents do
      // not matter, since attachments in use are cleared.
      recordBarrier(cmd, mColor->barrier({}, kColorWritten));
      recordBarrier(cmd, mDepth->barrier({}, kDepthWritten));
      vk::RenderingAttachmentInfo color{};
      color.imageView = mColor->getImageView();
      color.imageLayout = vk::ImageLayout::eColorAttachmentOptimal;
      color.loadOp = vk::AttachmentLoadOp::eClear;
      color.storeOp = vk::AttachmentStoreOp::eStore;
      color.clearValue.color = vk::ClearColorValue{std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}};
      vk::RenderingAttachmentInfo depth{};
      depth.imageView = mDepth->getImageView();
      depth.imageLayout = vk::ImageLayout::eDepthAttachmentOptimal;
      depth.loadOp = vk::AttachmentLoadOp::eClear;
      depth.storeOp = vk::AttachmentStoreOp::eStore;
      depth.clearValue.depthStencil = vk::ClearDepthStencilValue{1.0f, 0};
      vk::RenderingInfo rendering{};
      rendering.renderArea = vk::Rect2D{{0, 0}, {kSize, kSize}};
      rendering.layerCount = 1;
      // With dynamic rendering the attachments must match the ones the pipeline was built for, so
      // a pipeline without a colour attachment has to be rendered with withColor false. The colour
      // pixels returned then hold nothing meaningful and the callers ignore them.
      rendering.colorAttachmentCount = withColor ? 1 : 0;
      rendering.pColorAttachments = withColor ? &color : nullptr;
      rendering.pDepthAttachment = &depth;
      cmd.beginRendering(rendering);

      // Only the command buffer and the frame index are filled in. The index is what lets bind()
      // choose among the sets of a descriptor that has one per frame slot.
      Frame frame{};
      frame.commandBuffer = cmd;
      frame.frameIndex = frameIndex;
      pipeline.bind(frame, frame.commandBuffer);
      // The height is positive, so y = -1 is the top row and y = 1 the bottom one. The 0 to 1
      // depth range stores a clip depth of 0.5 unchanged, which the depth checks rely on.
      const vk::Viewport viewport{0.0f, 0.0f, float(kSize), float(kSize), 0.0f, 1.0f};
      cmd.setViewport(0, viewport);
      cmd.setScissor(0, vk::Rect2D{{0, 0}, {kSize, kSize}});
      draw(cmd);
      cmd.endRendering();
    });
    return readImage(*mColor, kColorWritten, 0, 4);
  }

  float depthAt(uint32_t x, uint32_t y) const {
    // The state must be the one render() moved the depth image into. The 4 is the size of one D32
    // texel in bytes.
    const auto bytes = readImage(*mDepth, kDepthWritten, 0, 4);
    float depth = 0.0f;
    // Rows are tightly packed, so pixel (32, 32) starts at byte (32 * 64 + 32) * 4 = 8320. The
    // bytes are copied into a float because the vector holds plain bytes, not float objects.
    std::memcpy(&depth, &bytes[(y * kSize + x) * 4], sizeof(depth));
    return depth;
  }

  static Rgba pixel(const std::vector<uint8_t>& pixels, uint32_t x, uint32_t y) {
    const size_t at = (y * kSize + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
  }

  static void expectNear(const Rgba& actual, const Rgba& expected) {
    for (size_t c = 0; c < 4; ++c) {
      // One step of tolerance allows for rounding: a channel of 0.5 is 127.5 in eight bits and may
      // be stored as 127 or 128.
      EXPECT_NEAR(actual[c], expected[c], 1) << "channel " << c;
    }
  }

  // Allocates setCount sets of a single layout, with one descriptor at binding 0 that only the
  // fragment stage sees. The sets hold no resources yet; the caller must write them before a draw
  // uses them.
  static std::shared_ptr<Descriptor> createDescriptor(vk::DescriptorType type, uint32_t setCount,
                                                      std::string_view name) {
    auto descriptor = Descriptor::create({.bindings = {{.binding = 0, .descriptorType = type, .descriptorCount = 1,
                                                        .stageFlags = vk::ShaderStageFlagBits::eFragment}},
                                          .setCount = setCount,
                                          .name = name,
                                          .device = device()});
    EXPECT_TRUE(descriptor.has_value()) << descriptor.error();
    return *descriptor;
  }

  test::TempDir mDir;
  std::deque<std::string> mShaderPaths;
  std::shared_ptr<Image> mColor;
  std::shared_ptr<Image> mDepth;
  std::shared_ptr<Buffer> mVertices;
  std::shared_ptr<Buffer> mInstances;
};

// Set 1 is registered before set 0, vertex and instance bindings continue
// their locations, the tint descriptor has a set per frame slot: the pixel
// colour shows which set the bind chose for each frame index.
TEST_F(PipelineTest, TriangleIsDrawnWithItsDescriptorsAndPushConstants) {
  const std::array<glm::vec4, 2> tints = {glm::vec4(1.0f, 0.0f, 0.0f, 1.0f), glm::vec4(0.0f, 1.0f, 0.5f, 1.0f)};
  const auto tintDescriptor = createDescriptor(vk::DescriptorType::eUniformBuffer, 2, "Test-TintDescriptor");
  std::vector<std::shared_ptr<Buffer>> tintBuffers;
  for (uint32_t i = 0; i < 2; ++i) {
    auto buffer = Buffer::create({.size = sizeof(glm::vec4), .usage = vk::BufferUsageFlagBits::eUniformBuffer,
                                  .hostVisible = true, .name = "Test-Tint", .device = device()});
    ASSERT_TRUE(buffer.has_value());
    (*buffer)->setData(&tints[i], sizeof(glm::vec4), 0);
    // A descriptor set refers to the buffer without keeping it alive, so the buffers are held here
    // until the draws are done.
    tintBuffers.push_back(*buffer);
    // The info and write structs may be locals of the loop, since updateDescriptorSets reads them
    // before it returns.
    const vk::DescriptorBufferInfo info{.buffer = (*buffer)->getHandle(), .offset = 0, .range = sizeof(glm::vec4)};
    const vk::WriteDescriptorSet write{.dstSet = tintDescriptor->getSet(i), .dstBinding = 0, .dstArrayElement = 0,
                                       .descriptorCount = 1, .descriptorType = vk::DescriptorType::eUniformBuffer,
                                       .pBufferInfo = &info};
    device()->getHandle().updateDescriptorSets(write, {});
  }

  // Four white RGBA texels, 2 * 2 * 4 = 16 bytes. White leaves the sampled colour neutral, so the
  // expected pixels are simply tint times push constant.
  const std::array<uint8_t, 16> white = {255, 255, 255, 255, 255, 255, 255, 255,
                                         255, 255, 255, 255, 255, 255, 255, 255};
  TextureFile file;
  file.pixels.reset(std::malloc(white.size()));
  std::memcpy(file.pixels.get(), white.data(), white.size());
  file.width = 2;
  file.height = 2;
  file.channels = 4;
  file.pixelChannels = 4;
  const auto texture = uploadTexture(context(), std::move(file), {.name = "Test-White"});
  auto sampler = Sampler::create({.maxLod = float(texture->getMipLevels()), .device = device()});
  ASSERT_TRUE(sampler.has_value());
  // A single set, unlike the tint descriptor: frame indices 2 and 3 must both end up at this one,
  // while the tint alternates.
  const auto textureDescriptor =
      createDescriptor(vk::DescriptorType::eCombinedImageSampler, 1, "Test-TextureDescriptor");
  const vk::DescriptorImageInfo imageInfo{.sampler = (*sampler)->getHandle(), .imageView = texture->getImageView(),
                                          .imageLayout = vk::ImageLayout::eShaderReadOnlyOptimal};
  device()->getHandle().updateDescriptorSets(
      vk::WriteDescriptorSet{.dstSet = textureDescriptor->getSet(0), .dstBinding = 0, .dstArrayElement = 0,
                             .descriptorCount = 1, .descriptorType = vk::DescriptorType::eCombinedImageSampler,
                             .pImageInfo = &imageInfo},
      {});

  const std::string_view vert = shader("triangle.vert.glsl", test::shaders::kTriangleVert);
  const std::string_view frag = shader("triangle.frag.glsl", test::shaders::kTriangleFrag);
  PipelineBuilder builder;
  // The layouts must come out ordered by set number and not by the order of these calls, so the
  // checks below expect the tint layout at position 0 although the texture is added first.
  builder.addDescriptor(1, textureDescriptor)
      .addDescriptor(0, tintDescriptor)
      .addPushConstantRange({vk::ShaderStageFlagBits::eFragment, 0, sizeof(glm::vec4)})
      .addVertexBinding(0, ovra::vertexLayout())
      .addVertexBinding(1, ovra::instanceMatrixLayout())
      .addShader({vert, vk::ShaderStageFlagBits::eVertex, "main"})
      .addShader({frag, vk::ShaderStageFlagBits::eFragment, "main"})
      .addColorAttachment(kColorFormat, kOpaqueBlend)
      .setDepthFormat(kDepthFormat)
      .setName("TrianglePipeline");
  const std::unique_ptr<Pipeline> pipeline = builder.build(device());
  ASSERT_TRUE(pipeline->getHandle());
  ASSERT_EQ(builder.getSetLayouts().size(), 2u);
  EXPECT_EQ(builder.getSetLayouts()[0], tintDescriptor->getLayout());
  EXPECT_EQ(builder.getSetLayouts()[1], textureDescriptor->getLayout());
  EXPECT_EQ(pipeline->getName(), "TrianglePipeline");
  EXPECT_EQ(pipeline->getDescriptors().size(), 2u);

  const glm::vec4 scale(1.0f, 0.5f, 1.0f, 1.0f);
  const auto drawTriangle = [&](const vk::CommandBuffer& cmd) {
    pipeline->pushConstants(&scale, cmd);
    // The array position is the binding number: binding 0 supplies the vertices and binding 1 the
    // instance matrix, as in the two addVertexBinding calls.
    const std::array<vk::Buffer, 2> buffers = {mVertices->getHandle(), mInstances->getHandle()};
    const std::array<vk::DeviceSize, 2> offsets = {0, 0};
    cmd.bindVertexBuffers(0, buffers, offsets);
    cmd.draw(3, 1, 0, 0);
  };
  // Both indices lie beyond the two tint sets, so the choice has to wrap: 2 % 2 = 0 gives the red
  // tint, 3 % 2 = 1 the second one. With the push constant (1, 0.5, 1, 1) that becomes (0, 0.5,
  // 0.5, 1), about 128 in green and blue.
  const struct {
    uint32_t frameIndex;
    Rgba centre;
  } frames[] = {{2, {255, 0, 0, 255}}, {3, {0, 128, 128, 255}}};
  for (const auto& frame : frames) {
    SCOPED_TRACE(frame.frameIndex);
    const auto pixels = render(*pipeline, frame.frameIndex, true, drawTriangle);
    // Pixel 32 has its centre at 32.5 / 64 * 2 - 1, about 0.016, so it is covered at either size.
    // Row 51 is at about 0.61, between the halved edge at 0.4 and the full one at 0.8.
    expectNear(pixel(pixels, kSize / 2, kSize / 2), frame.centre);
    // Inside the full-size triangle but outside the halved one.
    expectNear(pixel(pixels, kSize / 2, 51), {0, 0, 0, 255});
    expectNear(pixel(pixels, 0, 0), {0, 0, 0, 255});
  }
  // The instance matrix scales z by 1, so the triangle keeps its depth of 0.5. The corner is not
  // covered and shows the clear value.
  EXPECT_FLOAT_EQ(depthAt(kSize / 2, kSize / 2), 0.5f);
  EXPECT_FLOAT_EQ(depthAt(0, 0), 1.0f);
}

TEST_F(PipelineTest, TessellatedPatchesDrawWhenControlPointsAreSet) {
  PipelineBuilder builder;
  builder.addPushConstantRange({vk::ShaderStageFlagBits::eFragment, 0, sizeof(glm::vec4)})
      .addVertexBinding(0, ovra::vertexLayout())
      .addShader({shader("patch.vert.glsl", test::shaders::kPatchVert), vk::ShaderStageFlagBits::eVertex})
      .addShader({shader("patch.tesc.glsl", test::shaders::kPatchTesc), vk::ShaderStageFlagBits::eTessellationControl})
      .addShader(
          {shader("patch.tese.glsl", test::shaders::kPatchTese), vk::ShaderStageFlagBits::eTessellationEvaluation})
      .addShader({shader("solid.frag.glsl", test::shaders::kSolidFrag), vk::ShaderStageFlagBits::eFragment})
      .addColorAttachment(kColorFormat, kOpaqueBlend)
      .setDepthFormat(kDepthFormat)
      .configure([](GraphicsPipelineState& state) {
        // Tessellation stages require patch lists. Three control points per patch turn the draw's
        // three vertices into exactly one patch; vertices that do not fill a patch are dropped.
        state.inputAssembly.topology = vk::PrimitiveTopology::ePatchList;
        state.tessellation = vk::PipelineTessellationStateCreateInfo{.patchControlPoints = 3};
        // The winding of the generated triangles depends on the tessellation shaders, so culling
        // is off and the test does not hinge on it.
        state.rasterization.cullMode = vk::CullModeFlagBits::eNone;
      })
      .setName("PatchPipeline");
  const auto pipeline = builder.build(device());

  const glm::vec4 color(0.0f, 0.0f, 1.0f, 1.0f);
  const auto pixels = render(*pipeline, 0, true, [&](const vk::CommandBuffer& cmd) {
    pipeline->pushConstants(&color, cmd);
    cmd.bindVertexBuffers(0, mVertices->getHandle(), vk::DeviceSize{0});
    cmd.draw(3, 1, 0, 0);
  });
  expectNear(pixel(pixels, kSize / 2, kSize / 2), {0, 0, 255, 255});
  expectNear(pixel(pixels, kSize / 2, 51), {0, 0, 255, 255}); // full size: no instance matrix here
  expectNear(pixel(pixels, 0, 0), {0, 0, 0, 255});
}

// Like the shadow pipelines: no colour attachment, no fragment stage, a
// depth bias; only depth is written.
TEST_F(PipelineTest, DepthOnlyPipelineWritesDepth) {
  const auto pipeline =
      PipelineBuilder()
          .addPushConstantRange({vk::ShaderStageFlagBits::eVertex, 0, 64})
          .addVertexBinding(0, ovra::vertexLayout())
          .addVertexBinding(1, ovra::instanceMatrixLayout())
          .addShader({shader("triangle.vert.glsl", test::shaders::kTriangleVert), vk::ShaderStageFlagBits::eVertex})
          .setDepthFormat(kDepthFormat)
          .configure([](GraphicsPipelineState& state) {
            // The triangle has constant depth, so the slope factor adds nothing. The constant
            // factor is scaled by the float step at 0.5, which is 2^-24, and adds about 3e-8, far
            // below the tolerance of the check.
            state.rasterization.depthBiasEnable = VK_TRUE;
            state.rasterization.depthBiasConstantFactor = 0.5f;
            state.rasterization.depthBiasSlopeFactor = 1.5f;
          })
          .setName("DepthOnlyPipeline")
          .build(device());
  render(*pipeline, 0, false, [&](const vk::CommandBuffer& cmd) {
    const std::array<vk::Buffer, 2> buffers = {mVertices->getHandle(), mInstances->getHandle()};
    const std::array<vk::DeviceSize, 2> offsets = {0, 0};
    cmd.bindVertexBuffers(0, buffers, offsets);
    cmd.draw(3, 1, 0, 0);
  });
  EXPECT_NEAR(depthAt(kSize / 2, kSize / 2), 0.5f, 1e-3f); // the bias moves it a little
  EXPECT_FLOAT_EQ(depthAt(0, 0), 1.0f);
}

// The pipeline is built on a worker thread after build() returns: the build
// must own what the builder and its shader records only pointed at, the
// file names and entry points above all.
TEST_F(PipelineTest, BuildOwnsWhatItsShaderRecordsPointedAt) {
  std::unique_ptr<Pipeline> pipeline;
  {
    // Copies the path, so that the record points at storage this test can overwrite. The builder
    // is a temporary as well and is gone once the statement ends.
    std::string path(shader("triangle.vert.glsl", test::shaders::kTriangleVert));
    std::string entry = "main";
    pipeline = PipelineBuilder()
                   .addPushConstantRange({vk::ShaderStageFlagBits::eVertex, 0, 64})
                   .addVertexBinding(0, ovra::vertexLayout())
                   .addVertexBinding(1, ovra::instanceMatrixLayout())
                   .addShader({path, vk::ShaderStageFlagBits::eVertex, entry})
                   .setDepthFormat(kDepthFormat)
                   .setName("OwnedNamesPipeline")
                   .build(device());
    // Same length, so the characters are replaced in place. A build still looking through the old
    // views would find a file name and an entry point made of x's, even before the strings are
    // destroyed at the end of the scope.
    path.assign(path.size(), 'x');
    entry.assign(entry.size(), 'x');
  }
  render(*pipeline, 0, false, [&](const vk::CommandBuffer& cmd) {
    const std::array<vk::Buffer, 2> buffers = {mVertices->getHandle(), mInstances->getHandle()};
    const std::array<vk::DeviceSize, 2> offsets = {0, 0};
    cmd.bindVertexBuffers(0, buffers, offsets);
    cmd.draw(3, 1, 0, 0);
  });
  // No depth bias here, so the depth is compared more tightly than in the test above.
  EXPECT_FLOAT_EQ(depthAt(kSize / 2, kSize / 2), 0.5f);
}

TEST_F(PipelineTest, LaterDescriptorReplacesTheSetAndBadRangeIsFatal) {
  const auto first = createDescriptor(vk::DescriptorType::eUniformBuffer, 1, "Test-First");
  const auto second = createDescriptor(vk::DescriptorType::eUniformBuffer, 1, "Test-Second");
  PipelineBuilder builder;
  builder.addDescriptor(0, first)
      .addDescriptor(0, second)
      .addPushConstantRange({vk::ShaderStageFlagBits::eFragment, 0, sizeof(glm::vec4)})
      .addVertexBinding(0, ovra::vertexLayout())
      .addShader({shader("patch.vert.glsl", test::shaders::kPatchVert), vk::ShaderStageFlagBits::eVertex})
      .addShader({shader("solid.frag.glsl", test::shaders::kSolidFrag), vk::ShaderStageFlagBits::eFragment})
      .addColorAttachment(kColorFormat, kOpaqueBlend)
      .setDepthFormat(kDepthFormat)
      .setName("ReplacedPipeline");
  const auto pipeline = builder.build(device());
  // Two descriptors were added for set 0, yet one layout remains and it is the later one. The
  // pipeline must hold that same descriptor, or bind() would use sets that its layout was not made
  // from.
  ASSERT_EQ(builder.getSetLayouts().size(), 1u);
  EXPECT_EQ(builder.getSetLayouts()[0], second->getLayout());
  EXPECT_EQ(pipeline->getDescriptors().at(0), second);
  ASSERT_EQ(pipeline->getPushConstantRanges().size(), 1u);

  const glm::vec4 data(1.0f);
  // One range means 0 is the only valid index. The null command buffer is never recorded to,
  // because the index check has to end the process first. EXPECT_EXIT runs the call in a child
  // process, so the test program itself carries on.
  EXPECT_EXIT(pipeline->pushConstants(&data, vk::CommandBuffer{}, 1), ::testing::ExitedWithCode(1),
              "Invalid PushConstantRange index: 1, the Pipeline \\(ReplacedPipeline\\) was created with 1 "
              "range\\(s\\)\\.");
}

} // namespace
} // namespace ovra::rhi
