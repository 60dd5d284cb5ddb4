/*
 * Draws the clock and the checkpoint counter as two lines of textured quads. Each line is encoded
 * into a TextBlock and pushed as constants, and the same quads are drawn again for it, so the
 * vertex data never changes with the text. The constructor loads the atlas before it builds the
 * text pipeline, which takes the atlas's descriptor. render and renderWireframe share drawText and
 * differ in the pipeline they hand it.
 */
#include "game/hud/Timer.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/Log.hpp"
#include "game/race/RaceSim.hpp"
#include "rhi/Descriptor.hpp"
#include "rhi/Image.hpp"
#include "rhi/Pipeline.hpp"
#include "rhi/PipelineBuilder.hpp"
#include "rhi/Sampler.hpp"
#include "image/TextureFile.hpp"
#include "rhi/Upload.hpp"
#include "rhi/VulkanContext.hpp"
#include "scene/Geometry.hpp"
#include "scene/MeshPipeline.hpp"

using namespace ovra;

namespace tarvik {

namespace {
constexpr const char* kAtlasPath = "assets/textures/text.png";
// The twelve cells that glyphIndex can name share this width, so each is 108 / 12 = 9 pixels wide
// and 12 high; drawn at 36x48 that is four times as large.
constexpr int kAtlasWidth = 108;
constexpr int kAtlasHeight = 12;
constexpr uint32_t kColonGlyph = 10;
constexpr uint32_t kOtherGlyph = 11;

constexpr vk::PushConstantRange kPushRange{
    .stageFlags = vk::ShaderStageFlagBits::eVertex | vk::ShaderStageFlagBits::eFragment,
    .offset = 0,
    .size = sizeof(TextBlock)};

} // namespace

uint32_t glyphIndex(char c) {
  if (c >= '0' && c <= '9') {
    return static_cast<uint32_t>(c - '0');
  }
  // The counter's slash has no case of its own and takes the last cell, as would a letter or a
  // minus sign.
  return c == ':' ? kColonGlyph : kOtherGlyph;
}

TextBlock encodeGlyphs(std::string_view text) {
  TextBlock block;
  // Longer text is cut off without notice, which keeps the loop inside the glyph array.
  const size_t count = std::min<size_t>(text.size(), kMaxGlyphs);
  for (size_t i = 0; i < count; ++i) {
    block.glyphs[i] = glyphIndex(text[i]);
  }
  // Only the glyphs and their count are set here; position, sizes and spacing stay zero until the
  // caller fills them in.
  block.count = static_cast<int32_t>(count);
  return block;
}

std::string counterText(uint64_t collected, uint64_t total) {
  // The cap is applied before the wrap, so a full count still reads as full: 3 of 12 gives
  // "03/12", and 105 of 105 gives "05/05".
  return fmt::format("{:02}/{:02}", std::min(collected, total) % kTextFieldWrap, total % kTextFieldWrap);
}

float rightAlignedX(float screenWidth, size_t length) {
  const float n = static_cast<float>(length);
  // n glyphs have n - 1 gaps between them. Five glyphs on a 1920 pixel screen start at 1920 - 12 -
  // 180 - 16 = 1712.
  return screenWidth - Timer::kMargin - Timer::kGlyphSize.x * n - Timer::kSpacing * (n - 1.0f);
}

Geometry makeTextQuads() {
  Geometry geometry("TextQuads");
  for (uint32_t i = 0; i < kMaxGlyphs; ++i) {
    for (const glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(0, 1), glm::vec2(1, 1)}) {
      // The quads all lie on the same unit square, and the corner doubles as the texture
      // coordinate, running from 0 to 1 across the glyph.
      geometry.vertices.push_back({glm::vec3(corner, 0.0f), glm::vec3(0.0f), corner});
    }
    const uint32_t b = 4 * i;
    // Two triangles share the edge from b + 1 to b + 2 and wind the same way; quad 1 has b = 4 and
    // gives 4, 5, 6 and 6, 5, 7.
    geometry.indices.insert(geometry.indices.end(), {b, b + 1, b + 2, b + 2, b + 1, b + 3});
  }
  return geometry;
}

Timer::Timer(GameObjectInfo info, const RaceSim& sim, std::shared_ptr<rhi::VulkanContext> vulkanContext)
    : GameObject(std::move(info)), mSim(sim), mContext(std::move(vulkanContext)) {
  loadTextTexture();
  createQuads();
  createTextPipeline();
  createWireframePipeline();
}

// The context is let go last, since the quads, pipelines and texture were made with it and must be
// gone before it can be.
Timer::~Timer() {
  mQuads.reset();
  mWireframePipeline.reset();
  mTextPipeline.reset();
  mTexture = {};
  mContext.reset();
}

void Timer::loadTextTexture() {
  auto file = TextureFile::read(kAtlasPath, 4, 8);
  if (!file) {
    // The lines below dereference the file, so this call must not return.
    fatal("Failed to load text atlas: {}", errorText(kAtlasPath));
  }
  // An atlas of another size is still used; the log then explains glyphs that look wrong.
  if (file->width != kAtlasWidth || file->height != kAtlasHeight) {
    spdlog::warn("Text atlas '{}' has unexpected size {}x{} (expected {}x{})", kAtlasPath, file->width, file->height,
                 kAtlasWidth, kAtlasHeight);
  }
  // Nearest filtering keeps the pixel font crisp at four times its size.
  mTexture = rhi::createTexture(*mContext, std::move(*file),
                                {.encoding = rhi::TexelEncoding::Srgb,
                                 .mipmaps = false,
                                 .filter = vk::Filter::eNearest,
                                 .addressMode = vk::SamplerAddressMode::eClampToEdge,
                                 .name = "Text-Atlas"});
}

void Timer::createQuads() {
  mQuads = std::make_unique<Geometry>(makeTextQuads());
  mQuads->init(mContext.get());
}

void Timer::createTextPipeline() {
  // The atlas is the text's only set (set 0); it reads no camera.
  rhi::PipelineBuilder builder = meshPipeline(*mContext, {.name = "TextPipeline",
                                                        .vertexShader = "assets/shaders/text.vert.glsl",
                                                        .fragmentShader = "assets/shaders/text.frag.glsl",
                                                        .sceneDescriptor = mTexture.descriptor,
                                                        .pushConstantSize = sizeof(TextBlock),
                                                        .blend = rhi::kAlphaBlend});
  // Drawn over the finished picture in the window pass (FrameTargets), which
  // has no depth: sharp at the window's resolution whatever the scene's.
  builder.setDepthFormat(vk::Format::eUndefined).configure([](rhi::GraphicsPipelineState& state) {
    // With culling off the quads show whichever way the mapping to the screen winds them.
    state.rasterization.cullMode = vk::CullModeFlagBits::eNone;
    state.depthStencil.depthTestEnable = VK_FALSE;
    state.depthStencil.depthWriteEnable = VK_FALSE;
  });
  mTextPipeline = builder.build(mContext->getDevice());
}

void Timer::createWireframePipeline() {
  // This pipeline has no descriptor set and so does not depend on the atlas. It also keeps the
  // depth format that meshPipeline gave it, as it draws in the main pass, and only switches the
  // test and the writes off.
  rhi::PipelineBuilder builder = meshPipeline(*mContext, {.name = "TextWireframePipeline",
                                                        .vertexShader = "assets/shaders/text.vert.glsl",
                                                        .fragmentShader = "assets/shaders/text_wire.frag.glsl",
                                                        .sceneDescriptor = nullptr,
                                                        .pushConstantSize = sizeof(TextBlock)});
  builder.configure([](rhi::GraphicsPipelineState& state) {
        // Line mode needs the device feature fillModeNonSolid to be enabled.
        state.rasterization.polygonMode = vk::PolygonMode::eLine;
        state.rasterization.cullMode = vk::CullModeFlagBits::eNone;
        state.depthStencil.depthTestEnable = VK_FALSE;
        state.depthStencil.depthWriteEnable = VK_FALSE;
      });
  mWireframePipeline = builder.build(mContext->getDevice());
}

const Race& Timer::getRace() const { return mSim.getRace(); }

std::string Timer::getCounterText() const {
  return counterText(mSim.getCollectedCount(), mSim.getCheckpointCount());
}

void Timer::drawText(const rhi::Frame& frame, const rhi::Pipeline& chosen) const {
  const vk::CommandBuffer cmd = frame.commandBuffer;
  // The extent is read again for each drawing, so the counter keeps to the right edge after the
  // window is resized.
  const vk::Extent2D extent = mContext->getSwapchain()->getExtent();
  const glm::vec2 screen{float(extent.width), float(extent.height)};
  chosen.bind(frame, cmd);

  TextBlock clock = encodeGlyphs(getClockText());
  clock.position = {kMargin, kMargin};
  clock.glyphSize = kGlyphSize;
  clock.spacing = kSpacing;
  clock.screenSize = screen;
  // Push constants are recorded in command order: this draw uses the clock's block, and the push
  // further down replaces it for the counter. Each push must therefore come right before its own
  // draw.
  chosen.pushConstants(&clock, cmd);
  mQuads->draw(frame);

  // The string is kept because its length is needed as well, to place the line's left edge.
  const std::string counter = getCounterText();
  TextBlock count = encodeGlyphs(counter);
  count.position = {rightAlignedX(screen.x, counter.size()), kMargin};
  count.glyphSize = kGlyphSize;
  count.spacing = kSpacing;
  count.screenSize = screen;
  chosen.pushConstants(&count, cmd);
  mQuads->draw(frame);
}

void Timer::render(const rhi::Frame& frame) {
  if (mTextPipeline && mQuads && mTexture.descriptor) {
    drawText(frame, *mTextPipeline);
  }
}

void Timer::renderWireframe(const rhi::Frame& frame) {
  // No check of the texture is needed here, unlike in render, because this pipeline binds none.
  if (mWireframePipeline && mQuads) {
    drawText(frame, *mWireframePipeline);
  }
}

} // namespace tarvik
