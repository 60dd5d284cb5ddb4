/*
 * Shows the race clock and the checkpoint counter as an overlay. The first key-down starts the
 * clock, update() measures until the course is complete and then leaves the time frozen. To draw,
 * both texts become glyph numbers that are pushed as constants, each before its own draw of one
 * shared set of quads. The GPU objects are built once in the constructor, and drawText() serves
 * the filled and the wireframe view alike.
 */
#include "game/Timer.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "base/Log.hpp"
#include "game/Checkpoints.hpp"
#include "rhi/Descriptor.hpp"
#include "rhi/Image.hpp"
#include "rhi/Pipeline.hpp"
#include "rhi/PipelineBuilder.hpp"
#include "rhi/Sampler.hpp"
#include "rhi/TextureFile.hpp"
#include "rhi/Upload.hpp"
#include "rhi/VulkanContext.hpp"
#include "scene/Geometry.hpp"

using namespace ovra;

namespace {
constexpr const char* kAtlasPath = "assets/textures/text.png";
constexpr int kAtlasWidth = 108;
constexpr int kAtlasHeight = 12;
// The digits take 0 to 9, so the colon follows at 10; every other character, the counter's slash
// among them, shares 11.
constexpr uint32_t kColonGlyph = 10;
constexpr uint32_t kOtherGlyph = 11;
// Keeps each field to two digits and so the texts to a fixed length: after 99 minutes the clock's
// first field returns to 00.
constexpr uint64_t kFieldWrap = 100;
constexpr double kNanosecondsPerSecond = 1e9;

// Vulkan wants a pipeline's formats to match the attachments it draws into, so both pipelines name
// the depth format although they neither test nor write depth.
constexpr vk::Format kColorFormat = vk::Format::eB8G8R8A8Unorm;
constexpr vk::Format kDepthFormat = vk::Format::eD32Sfloat;
constexpr vk::PushConstantRange kPushRange{
    .stageFlags = vk::ShaderStageFlagBits::eVertex | vk::ShaderStageFlagBits::eFragment,
    .offset = 0,
    .size = sizeof(TextBlock)};

int64_t monotonicNanoseconds() {
  // steady_clock does not jump when the system time is set. Its zero point is arbitrary, so only
  // differences between two readings mean anything.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

template <typename T> T orFatal(std::expected<T, std::string> result) {
  if (!result) {
    // The return below counts on fatal() not coming back, as it takes the value out without
    // another check.
    fatal("{}", errorText(result.error()));
  }
  return std::move(*result);
}
} // namespace

uint32_t glyphIndex(char c) {
  if (c >= '0' && c <= '9') {
    return static_cast<uint32_t>(c - '0');
  }
  return c == ':' ? kColonGlyph : kOtherGlyph;
}

TextBlock encodeGlyphs(std::string_view text) {
  TextBlock block;
  // Longer text is cut off. Position, glyph size, spacing and screen size are left for the caller
  // to fill in.
  const size_t count = std::min<size_t>(text.size(), kMaxGlyphs);
  for (size_t i = 0; i < count; ++i) {
    block.glyphs[i] = glyphIndex(text[i]);
  }
  block.count = static_cast<int32_t>(count);
  return block;
}

std::string clockText(double elapsedSeconds) {
  // Truncated, not rounded: 83.456 seconds gives 83 and 8345, shown as "01:23:45". The input must
  // not be negative, as converting -1 or less to an unsigned integer is undefined.
  const auto seconds = static_cast<uint64_t>(elapsedSeconds);
  const auto hundredths = static_cast<uint64_t>(elapsedSeconds * 100.0);
  return fmt::format("{:02}:{:02}:{:02}", (seconds / 60) % kFieldWrap, (seconds % 60) % kFieldWrap,
                     hundredths % kFieldWrap);
}

std::string counterText(uint64_t collected, uint64_t total) {
  // Limited before it is wrapped: 13 of 12 shows as "12/12".
  return fmt::format("{:02}/{:02}", std::min(collected, total) % kFieldWrap, total % kFieldWrap);
}

float rightAlignedX(float screenWidth, size_t length) {
  const float n = static_cast<float>(length);
  // The result is the text's left edge, chosen so that the last glyph ends kMargin before the
  // right edge. Five characters take five widths but only four gaps.
  return screenWidth - Timer::kMargin - Timer::kGlyphSize.x * n - Timer::kSpacing * (n - 1.0f);
}

Geometry makeTextQuads() {
  Geometry geometry("TextQuads");
  for (uint32_t i = 0; i < kMaxGlyphs; ++i) {
    // The quads all cover the same unit square. What tells glyph i apart is its vertex numbers, 4i
    // to 4i + 3, so the order and the four corners per glyph have to stay.
    for (const glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(0, 1), glm::vec2(1, 1)}) {
      geometry.vertices.push_back({glm::vec3(corner, 0.0f), glm::vec3(0.0f), corner});
    }
    const uint32_t b = 4 * i;
    // Two triangles sharing the diagonal from b + 1 to b + 2: for i = 2 they are 8, 9, 10 and 10,
    // 9, 11.
    geometry.indices.insert(geometry.indices.end(), {b, b + 1, b + 2, b + 2, b + 1, b + 3});
  }
  return geometry;
}

Timer::Timer(GameObjectInfo info, std::shared_ptr<rhi::VulkanContext> vulkanContext, const Checkpoints* course)
    : GameObject(std::move(info)), context(std::move(vulkanContext)), checkpoints(course) {
  // The order matters: the descriptor needs the atlas and the sampler, and the text pipeline needs
  // the descriptor.
  loadTextTexture();
  createTextDescriptor();
  createQuads();
  createTextPipeline();
  createWireframePipeline();
}

Timer::~Timer() {
  sampler.reset();
  quads.reset();
  wireframePipeline.reset();
  textPipeline.reset();
  textDescriptor.reset();
  atlas.reset();
  // Released last, because the objects above were made with this context.
  context.reset();
}

void Timer::loadTextTexture() {
  auto file = rhi::TextureFile::read(kAtlasPath, 4, 8);
  if (!file) {
    fatal("Failed to load text atlas: {}", errorText(kAtlasPath));
  }
  // Another size only earns a warning; the atlas is uploaded with the size it has.
  if (file->width != kAtlasWidth || file->height != kAtlasHeight) {
    spdlog::warn("Text atlas '{}' has unexpected size {}x{} (expected {}x{})", kAtlasPath, file->width, file->height,
                 kAtlasWidth, kAtlasHeight);
  }
  atlas = rhi::uploadTexture(*context, std::move(*file),
                             {.format = vk::Format::eR8G8B8A8Srgb, .mipmaps = false, .name = "Text-Atlas"});
  // Nearest filtering keeps the pixel font crisp at four times its size.
  sampler = orFatal(rhi::Sampler::create({.filter = vk::Filter::eNearest,
                                          .mipmapMode = vk::SamplerMipmapMode::eNearest,
                                          .addressMode = vk::SamplerAddressMode::eClampToEdge,
                                          .maxLod = 0.0f,
                                          .device = context->getDevice()}));
}

void Timer::createTextDescriptor() {
  textDescriptor = rhi::createTextureDescriptor(*context, *atlas, *sampler, "TextDescriptor");
}

void Timer::createQuads() {
  quads = std::make_unique<Geometry>(makeTextQuads());
  quads->init(context.get());
}

void Timer::createTextPipeline() {
  rhi::PipelineBuilder builder;
  builder.addDescriptor(0, textDescriptor)
      .addPushConstantRange(kPushRange)
      .addVertexBinding<Vertex>(0)
      .addShader({.filePath = "assets/shaders/text.vert.glsl", .stage = vk::ShaderStageFlagBits::eVertex})
      .addShader({.filePath = "assets/shaders/text.frag.glsl", .stage = vk::ShaderStageFlagBits::eFragment})
      .addColorAttachment(kColorFormat, rhi::kAlphaBlend)
      .setDepthFormat(kDepthFormat)
      .configure([](rhi::GraphicsPipelineState& state) {
        // An overlay: always on top, whatever the world drew.
        state.rasterization.cullMode = vk::CullModeFlagBits::eNone;
        state.depthStencil.depthTestEnable = VK_FALSE;
        state.depthStencil.depthWriteEnable = VK_FALSE;
      })
      .setName("TextPipeline");
  textPipeline = builder.build(context->getDevice());
}

void Timer::createWireframePipeline() {
  rhi::PipelineBuilder builder;
  // The push constants and vertex input match the text pipeline's, so drawText() can work with
  // either. No descriptor is added, which is why renderWireframe() does not ask for one.
  builder.addPushConstantRange(kPushRange)
      .addVertexBinding<Vertex>(0)
      .addShader({.filePath = "assets/shaders/text.vert.glsl", .stage = vk::ShaderStageFlagBits::eVertex})
      .addShader({.filePath = "assets/shaders/text_wire.frag.glsl", .stage = vk::ShaderStageFlagBits::eFragment})
      .addColorAttachment(kColorFormat, rhi::kOpaqueBlend)
      .setDepthFormat(kDepthFormat)
      .configure([](rhi::GraphicsPipelineState& state) {
        // Line mode needs the Vulkan device feature fillModeNonSolid.
        state.rasterization.polygonMode = vk::PolygonMode::eLine;
        state.rasterization.cullMode = vk::CullModeFlagBits::eNone;
        state.depthStencil.depthTestEnable = VK_FALSE;
        state.depthStencil.depthWriteEnable = VK_FALSE;
      })
      .setName("TextWireframePipeline");
  wireframePipeline = builder.build(context->getDevice());
}

void Timer::onEvent(const SDL_Event& event) {
  // Whichever key it is; later key-downs, repeats included, leave the start time alone.
  if (!started && event.type == SDL_EVENT_KEY_DOWN) {
    started = true;
    startTime = monotonicNanoseconds();
  }
}

void Timer::update(float, const rhi::Frame&) {
  if (!started || finished) {
    return;
  }
  // Measured from the start instead of summed over frames, so rounding does not build up. It is
  // set before the finish test, so the finishing frame's time is the one that stays.
  elapsedSeconds = double(monotonicNanoseconds() - startTime) / kNanosecondsPerSecond;
  // Without a course the clock runs on. With a course of no checkpoints, 0 >= 0 ends it at the
  // first update after the start.
  if (checkpoints != nullptr && checkpoints->getCollectedCount() >= checkpoints->getCheckpointCount()) {
    finished = true;
  }
}

std::string Timer::getCounterText() const {
  return checkpoints != nullptr ? counterText(checkpoints->getCollectedCount(), checkpoints->getCheckpointCount())
                                : counterText(0, 0);
}

void Timer::drawText(const rhi::Frame& frame, const rhi::Pipeline& chosen) const {
  const vk::CommandBuffer cmd = frame.commandBuffer;
  // Read at each draw, so the right alignment follows a change of the swapchain's size.
  const vk::Extent2D extent = context->getSwapchain()->getExtent();
  const glm::vec2 screen{float(extent.width), float(extent.height)};
  chosen.bind(frame, cmd);

  TextBlock clock = encodeGlyphs(getClockText());
  clock.position = {kMargin, kMargin};
  clock.glyphSize = kGlyphSize;
  clock.spacing = kSpacing;
  clock.screenSize = screen;
  // The values are recorded into the command buffer, so the second push further down does not
  // alter this draw.
  chosen.pushConstants(&clock, cmd);
  quads->draw(frame);

  const std::string counter = getCounterText();
  TextBlock count = encodeGlyphs(counter);
  // The counter has five characters at any count, so its left edge stays put while the numbers
  // change.
  count.position = {rightAlignedX(screen.x, counter.size()), kMargin};
  count.glyphSize = kGlyphSize;
  count.spacing = kSpacing;
  count.screenSize = screen;
  chosen.pushConstants(&count, cmd);
  quads->draw(frame);
}

void Timer::render(const rhi::Frame& frame) {
  // Nothing is drawn unless the atlas and its descriptor exist too, as this pipeline was built
  // with that descriptor.
  if (textPipeline && quads && textDescriptor && atlas) {
    drawText(frame, *textPipeline);
  }
}

void Timer::renderWireframe(const rhi::Frame& frame) {
  if (wireframePipeline && quads) {
    drawText(frame, *wireframePipeline);
  }
}
