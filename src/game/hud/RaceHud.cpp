/*
 * Works in two steps: raceHudContent turns the race's state into finished strings and colours, and
 * drawRaceHud measures and places whichever of them are set. An unset optional leaves its part of
 * the screen empty. raceHudContent never sets the banner, so a caller that wants one fills it in
 * between the two calls.
 */
#include "game/hud/RaceHud.hpp"

#include <algorithm>
#include <cfloat>

#include <fmt/format.h>
#include <imgui.h>

#include "game/race/Race.hpp"
#include "game/hud/Timer.hpp"

namespace tarvik {

namespace {

/// Just under the bitmap clock, lined up with its left edge.
constexpr ImVec2 kBestPosition{Timer::kMargin + 2.0f, Timer::kMargin + Timer::kGlyphSize.y + 8.0f};
constexpr float kBestSize = 26.0f;
constexpr float kSplitSize = 44.0f;
constexpr float kSplitTop = 18.0f;
constexpr float kFinishTimeSize = 36.0f;
constexpr float kFinishLineSize = 26.0f;
constexpr float kPanelPadding = 24.0f;
constexpr float kLineGap = 10.0f;
constexpr ImU32 kWhite = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kShadow = IM_COL32(0, 0, 0, 200);
constexpr ImU32 kPanel = IM_COL32(10, 14, 20, 200);
constexpr ImU32 kGold = IM_COL32(255, 215, 70, 255);
constexpr ImU32 kHint = IM_COL32(200, 210, 220, 255);

ImU32 toColour(const glm::vec4& c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }

// The size is that of text neither clipped nor wrapped: FLT_MAX lifts the width limit and 0 turns
// wrapping off.
ImVec2 textSize(float size, const std::string& text) {
  return ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str());
}

/// Text with a drop shadow, readable over sky and snow alike.
void shadowedText(ImDrawList* list, float size, ImVec2 at, ImU32 colour, const std::string& text) {
  // A draw list paints in the order of its calls, so the shadow has to go in first; the text then
  // covers all but the edge that sticks out to the lower right.
  list->AddText(ImGui::GetFont(), size, ImVec2(at.x + 2.0f, at.y + 2.0f), kShadow, text.c_str());
  list->AddText(ImGui::GetFont(), size, at, colour, text.c_str());
}

/// The finish panel's line about the best run: the finish's place once its
/// proof is back, and what is known while it runs.
std::string finishBestLine(const Race& race, FinishCheck check) {
  switch (check) {
  case FinishCheck::NewBest: return "New best time!";
  case FinishCheck::Checking: return "Checking...";
  case FinishCheck::Refused: return "Not proven: not kept";
  case FinishCheck::None:
  case FinishCheck::NotBest: break;
  }
  // With no best run stored there is nothing to compare with, so the finish counts as the new best
  // even though the check did not say so.
  return race.getBest() ? "Best " + clockText(race.getBest()->time) : std::string("New best time!");
}

} // namespace

RaceHudContent raceHudContent(const Race& race, int64_t now, FinishCheck check, std::optional<double> author) {
  RaceHudContent content;
  if (race.getBest()) {
    content.best = "Best " + clockText(race.getBest()->time);
  }
  if (const auto split = race.visibleSplit(now)) {
    content.split = RaceHudContent::Split{splitText(split->delta), splitColour(splitTone(split->delta))};
  }
  if (race.isFinished()) {
    content.finish = RaceHudContent::Finish{
        .time = "Finished in " + clockText(race.getElapsedSeconds()),
        .best = finishBestLine(race, check),
        .medal = {},
        .next = {}};
    // Without an author time both medal strings stay empty, which drawRaceHud takes as the sign to
    // leave their lines out.
    if (author) {
      const Medal medal = medalFor(race.getElapsedSeconds(), *author);
      content.finish->medal = medal == Medal::None ? "No medal" : fmt::format("{} medal", medalName(medal));
      // When no further medal is left to aim for, the line shows the author time itself instead of
      // a next target.
      const auto next = nextMedal(medal);
      content.finish->next = next ? fmt::format("Next: {} at {}", medalName(*next), clockText(medalTime(*next, *author)))
                                  : "Author time " + clockText(*author);
    }
  }
  return content;
}

void drawRaceHud(const RaceHudContent& content) {
  ImDrawList* list = ImGui::GetBackgroundDrawList();
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  if (content.best) {
    shadowedText(list, kBestSize, kBestPosition, kWhite, *content.best);
  }
  if (content.split) {
    const ImVec2 size = textSize(kSplitSize, content.split->text);
    // Half of the width left over goes on each side: text 120 pixels wide on a 1920 pixel screen
    // starts at 0.5 * (1920 - 120) = 900.
    shadowedText(list, kSplitSize, ImVec2(0.5f * (screen.x - size.x), kSplitTop), toColour(content.split->colour),
                 content.split->text);
  }
  if (content.banner) {
    const ImVec2 size = textSize(kSplitSize, *content.banner);
    // The banner is placed up from the bottom edge: with text 44 pixels high on a 1080 pixel
    // screen its top is at 1080 - 44 - 18 = 1018.
    shadowedText(list, kSplitSize, ImVec2(0.5f * (screen.x - size.x), screen.y - size.y - kSplitTop), kHint,
                 *content.banner);
  }
  if (content.finish) {
    const std::string hint = "R: race again";
    // All lines are measured before any is drawn, because the panel lies behind them and so must
    // be added first, already at its final size.
    const ImVec2 time = textSize(kFinishTimeSize, content.finish->time);
    const ImVec2 best = textSize(kFinishLineSize, content.finish->best);
    const ImVec2 medal = textSize(kFinishLineSize, content.finish->medal);
    const ImVec2 next = textSize(kFinishLineSize, content.finish->next);
    const ImVec2 again = textSize(kFinishLineSize, hint);
    // Dear ImGui gives an empty string the height of one line, so the medal lines are kept out of
    // the panel by this flag and not by their measured size.
    const bool medals = !content.finish->medal.empty();
    const float width = std::max({time.x, best.x, medal.x, next.x, again.x}) + 2.0f * kPanelPadding;
    // Three lines have two gaps between them, and the medals add two more of each. With lines as
    // high as their font size that is 36 + 26 + 26 + 20 + 48 = 156, or 156 + 26 + 26 + 20 = 228
    // with medals.
    const float height = time.y + best.y + again.y + 2.0f * kLineGap + 2.0f * kPanelPadding +
                         (medals ? medal.y + next.y + 2.0f * kLineGap : 0.0f);
    const ImVec2 corner(0.5f * (screen.x - width), 0.5f * (screen.y - height));
    list->AddRectFilled(corner, ImVec2(corner.x + width, corner.y + height), kPanel, 12.0f);
    float y = corner.y + kPanelPadding;
    // Draws one line and moves y down past it, so the order of the calls is the order on the
    // panel. A line added here must also be counted in the width and height above, or it runs out
    // of the panel.
    const auto centred = [&](float size, ImVec2 extent, ImU32 colour, const std::string& text) {
      shadowedText(list, size, ImVec2(0.5f * (screen.x - extent.x), y), colour, text);
      y += extent.y + kLineGap;
    };
    centred(kFinishTimeSize, time, kWhite, content.finish->time);
    centred(kFinishLineSize, best, kGold, content.finish->best);
    if (medals) {
      centred(kFinishLineSize, medal, kGold, content.finish->medal);
      centred(kFinishLineSize, next, kHint, content.finish->next);
    }
    centred(kFinishLineSize, again, kHint, hint);
  }
}

} // namespace tarvik
