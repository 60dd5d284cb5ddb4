/*
 * Paints the menu and the keys panel straight into ImGui's foreground draw list, so both lie over
 * ImGui's windows. The menu takes its geometry from layoutMenu, the same function that finds the
 * line under the mouse, so what is drawn and what is hit agree as long as the size and the item
 * count do. Both functions read the current font and display size, and so must run inside an ImGui
 * frame. Later shapes cover earlier ones: shade, panel, highlight, then text.
 */
#include "game/menu/MenuView.hpp"

#include <algorithm>
#include <cfloat>
#include <string>

#include <imgui.h>

namespace tarvik {

namespace {

constexpr float kTitleSize = 40.0f;
constexpr float kLineSize = 28.0f;
constexpr float kHintSize = 20.0f;
constexpr float kHintPadding = 14.0f;
constexpr float kHintMargin = 24.0f;
constexpr ImU32 kPanel = IM_COL32(10, 14, 20, 225);
constexpr ImU32 kChosen = IM_COL32(60, 90, 130, 255);
constexpr ImU32 kWhite = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kDim = IM_COL32(130, 135, 145, 255);
constexpr ImU32 kValue = IM_COL32(255, 215, 70, 255);
constexpr ImU32 kShade = IM_COL32(0, 0, 0, 110);

// FLT_MAX and a wrap width of 0 measure the text as one unbroken line, as it is drawn.
ImVec2 textSize(float size, const char* text) { return ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0.0f, text); }

} // namespace

void drawPlayerMenu(const PlayerMenu& menu, const std::vector<MenuItem>& items) {
  ImDrawList* list = ImGui::GetForegroundDrawList();
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  const MenuLayout layout = layoutMenu(screen.x, screen.y, items.size());
  list->AddRectFilled(ImVec2(0, 0), screen, kShade);
  const auto& panel = layout.panel;
  list->AddRectFilled(ImVec2(panel.x, panel.y), ImVec2(panel.x + panel.width, panel.y + panel.height), kPanel, 12.0f);
  const char* title = menuTitle(menu.page());
  const ImVec2 titleSize = textSize(kTitleSize, title);
  list->AddText(ImGui::GetFont(), kTitleSize,
                ImVec2(layout.title.x + 0.5f * (layout.title.width - titleSize.x), layout.title.y), kWhite, title);
  // The layout was made for items.size() lines, so the index is valid in both lists. A selection
  // past the end simply lights no line.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& line = layout.lines[i];
    const MenuItem& item = items[i];
    if (i == menu.selected()) {
      list->AddRectFilled(ImVec2(line.x, line.y), ImVec2(line.x + line.width, line.y + line.height), kChosen, 6.0f);
    }
    const float textY = line.y + 0.5f * (line.height - kLineSize);
    list->AddText(ImGui::GetFont(), kLineSize, ImVec2(line.x + 14.0f, textY), item.enabled ? kWhite : kDim,
                  item.label.c_str());
    if (!item.value.empty()) {
      // The value is measured so that it can end 14 short of the line's right edge, whatever its
      // length.
      const ImVec2 size = textSize(kLineSize, item.value.c_str());
      list->AddText(ImGui::GetFont(), kLineSize, ImVec2(line.x + line.width - 14.0f - size.x, textY), kValue,
                    item.value.c_str());
    }
  }
}

void drawKeysHint() {
  ImDrawList* list = ImGui::GetForegroundDrawList();
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  float keysWidth = 0.0f;
  float actionsWidth = 0.0f;
  // The widest entry of each column has to be known before the panel can be sized and anchored to
  // the lower right corner.
  for (const KeyHint& hint : kKeyHints) {
    keysWidth = std::max(keysWidth, textSize(kHintSize, hint.keys).x);
    actionsWidth = std::max(actionsWidth, textSize(kHintSize, hint.action).x);
  }
  const float gap = 16.0f;
  const float lineHeight = kHintSize + 4.0f;
  const float width = keysWidth + gap + actionsWidth + 2.0f * kHintPadding;
  // With five hints this is 5 * 24 + 2 * 14 = 148.
  const float height = lineHeight * static_cast<float>(std::size(kKeyHints)) + 2.0f * kHintPadding;
  const ImVec2 corner(screen.x - width - kHintMargin, screen.y - height - kHintMargin);
  list->AddRectFilled(corner, ImVec2(corner.x + width, corner.y + height), kPanel, 10.0f);
  float y = corner.y + kHintPadding;
  for (const KeyHint& hint : kKeyHints) {
    list->AddText(ImGui::GetFont(), kHintSize, ImVec2(corner.x + kHintPadding, y), kValue, hint.keys);
    list->AddText(ImGui::GetFont(), kHintSize, ImVec2(corner.x + kHintPadding + keysWidth + gap, y), kWhite,
                  hint.action);
    y += lineHeight;
  }
}

} // namespace tarvik
