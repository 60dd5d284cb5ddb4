#pragma once
// The race's head-up display: a clock (minutes:seconds:hundredths) in the
// top-left corner and the collected/total checkpoint counter in the top-right
// one, drawn as screen-space quads from a tiny bitmap font. The clock shows
// the race simulation's time: it starts at the first key press and stops
// when the last checkpoint is collected.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "game/race/ClockText.hpp"
#include "game/race/Race.hpp"
#include "rhi/Upload.hpp"
#include "scene/GameObject.hpp"

namespace ovra {
class Geometry;
namespace rhi {
class Descriptor;
class Image;
class Pipeline;
class Sampler;
class VulkanContext;
} // namespace rhi
} // namespace ovra

namespace tarvik {

class RaceSim;

inline constexpr uint32_t kMaxGlyphs = 16;

/// The push block of both text pipelines: one line of text.
struct TextBlock {
  std::array<uint32_t, kMaxGlyphs> glyphs{}; ///< atlas cells; entries past `count` are 0
  glm::vec2 position{0.0f};                  ///< top-left corner of the first glyph, pixels
  glm::vec2 glyphSize{0.0f};                 ///< pixels
  float spacing = 0.0f;                      ///< pixels between glyphs
  glm::vec2 screenSize{0.0f};                ///< pixels
  int32_t count = 0;
};
static_assert(sizeof(TextBlock) == 96);

/// Atlas cell of a character: '0'-'9' are 0-9, ':' is 10, anything else 11.
uint32_t glyphIndex(char c);
/// The glyphs of the first (at most 16) characters of `text`.
TextBlock encodeGlyphs(std::string_view text);
/// "CC/TT" with the collected count capped at the total; each wraps at 100.
std::string counterText(uint64_t collected, uint64_t total);
/// Left edge of a line of `length` glyphs that ends at the right margin.
float rightAlignedX(float screenWidth, size_t length);

class Timer final : public ovra::GameObject {
public:
  static constexpr float kMargin = 12.0f;
  static constexpr glm::vec2 kGlyphSize{36.0f, 48.0f};
  static constexpr float kSpacing = 4.0f;

  /// Shows the clock of `sim`, which must outlive it.
  Timer(ovra::GameObjectInfo info, const RaceSim& sim, std::shared_ptr<ovra::rhi::VulkanContext> context);
  ~Timer() override;

  /// Records the clock and the counter into the window pass
  /// (FrameTargets::beginWindowPass), never into the main pass: at the
  /// window's resolution whatever the scene's.
  void render(const ovra::rhi::Frame& frame) override;
  /// The debug renderer's wireframe, in its window-size main pass.
  void renderWireframe(const ovra::rhi::Frame& frame) override;

  const Race& getRace() const;
  bool isStarted() const { return getRace().isStarted(); }
  bool isFinished() const { return getRace().isFinished(); }
  double getElapsedSeconds() const { return getRace().getElapsedSeconds(); }
  std::string getClockText() const { return clockText(getElapsedSeconds()); }
  std::string getCounterText() const;

private:
  void loadTextTexture();
  void createQuads();
  void createTextPipeline();
  void createWireframePipeline();
  void drawText(const ovra::rhi::Frame& frame, const ovra::rhi::Pipeline& textPipeline) const;

  const RaceSim& mSim;
  std::shared_ptr<ovra::rhi::VulkanContext> mContext;
  ovra::rhi::Texture mTexture; ///< the digit atlas
  std::shared_ptr<ovra::rhi::Pipeline> mTextPipeline;
  std::shared_ptr<ovra::rhi::Pipeline> mWireframePipeline;
  std::unique_ptr<ovra::Geometry> mQuads;
};

/// 16 unit quads, quad i on vertices 4i to 4i + 3; the text vertex shader
/// moves each to its glyph slot.
ovra::Geometry makeTextQuads();

} // namespace tarvik
