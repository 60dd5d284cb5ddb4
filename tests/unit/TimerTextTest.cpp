/*
 * Checks the steps that turn a time or a count into text on screen: numbers become strings,
 * strings become glyph codes in a fixed block, and unit quads give the glyphs their shape. The
 * tests call these steps separately and share no state.
 */
#include <string>

#include <gtest/gtest.h>

#include "game/hud/Timer.hpp"
#include "scene/Geometry.hpp"

using namespace tarvik;

namespace {

TEST(TimerText, ClockShowsMinutesSecondsHundredthsAndWrapsMinutesAt100) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Hundredths are cut, not rounded, so 59.999 s stays below the full minute.
  const Case cases[] = {
      {0.0, "00:00:00"},    {67.25, "01:07:25"},   {59.999, "00:59:99"}, {60.0, "01:00:00"},
      {5999.5, "99:59:50"}, {6000.0, "00:00:00"}, {6061.5, "01:01:50"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clockText(c.seconds), c.text) << c.seconds;
  }
}

TEST(TimerText, CounterCapsCollectedAtTotalAndWrapsAt100) {
  EXPECT_EQ(counterText(2, 5), "02/05");
  EXPECT_EQ(counterText(0, 0), "00/00");
  EXPECT_EQ(counterText(7, 5), "05/05");
  EXPECT_EQ(counterText(3, 112), "03/12");
}

TEST(TimerText, GlyphsMapDigitsColonAndEverythingElseAndStopAt16) {
  const TextBlock block = encodeGlyphs("09:/");
  EXPECT_EQ(block.count, 4);
  EXPECT_EQ(block.glyphs[0], 0u);
  EXPECT_EQ(block.glyphs[1], 9u);
  EXPECT_EQ(block.glyphs[2], 10u);
  EXPECT_EQ(block.glyphs[3], 11u);
  // Slots past count hold 0, which is also the code for the digit 0, so only count tells where the
  // text ends.
  EXPECT_EQ(block.glyphs[4], 0u);

  const TextBlock longText = encodeGlyphs("12345678901234567890");
  EXPECT_EQ(longText.count, 16);
  EXPECT_EQ(longText.glyphs[15], 6u);
  EXPECT_EQ(encodeGlyphs("").count, 0);
}

TEST(TimerText, CounterIsRightAlignedTwelvePixelsFromTheEdge) {
  // Five glyphs at a width of 1280: 1280 - 12 - 5 * 36 - 4 * 4.
  EXPECT_FLOAT_EQ(rightAlignedX(1280.0f, 5), 1072.0f);
  // A single glyph has no gap after it, so no spacing is subtracted.
  EXPECT_FLOAT_EQ(rightAlignedX(1280.0f, 1), 1280.0f - 12.0f - 36.0f);
}

TEST(TimerText, PushBlockLayoutMatchesTheShader) {
  EXPECT_EQ(offsetof(TextBlock, position), 64u);
  EXPECT_EQ(offsetof(TextBlock, glyphSize), 72u);
  EXPECT_EQ(offsetof(TextBlock, spacing), 80u);
  EXPECT_EQ(offsetof(TextBlock, screenSize), 84u);
  EXPECT_EQ(offsetof(TextBlock, count), 92u);
}

TEST(TimerText, SixteenUnitQuads) {
  const ovra::Geometry quads = makeTextQuads();
  ASSERT_EQ(quads.vertices.size(), 64u);
  ASSERT_EQ(quads.indices.size(), 96u);
  // The sixteenth quad also ends at (1, 1): the mesh itself does not set the glyphs side by side.
  EXPECT_EQ(quads.vertices[63].position, glm::vec3(1.0f, 1.0f, 0.0f));
  EXPECT_EQ(quads.vertices[63].texCoord, glm::vec2(1.0f, 1.0f));
  const std::vector<uint32_t> last(quads.indices.end() - 6, quads.indices.end());
  // Quad 15 starts at vertex 15 * 4 = 60; its two triangles share the diagonal 61-62.
  EXPECT_EQ(last, (std::vector<uint32_t>{60, 61, 62, 62, 61, 63}));
}

} // namespace
