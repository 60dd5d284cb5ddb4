#pragma once
// The settings the layers share instead of reaching into each other: what the
// options window tunes for this run, and the player's choices that
// "imgui.ini" keeps between runs in its [TarvikDash][Settings] section, one
// `Name=value` line each. A missing line or a value that cannot be read means
// the default.

#include <optional>
#include <string>
#include <string_view>

namespace ovra {

enum class Quality { Full, Fast };

/// "Full" or "Fast".
std::string_view qualityName(Quality quality);
std::optional<Quality> parseQuality(std::string_view text);

struct Settings {
  // The options window's, for this run only.
  float tessellationFactor = 1.0f; ///< terrain detail, scales the tessellation levels
  float edgeThreshold = 0.0001f;   ///< depth difference that draws an outline

  // The player's, kept in "imgui.ini".
  Quality quality = Quality::Full;
  bool ghost = true;        ///< race against the best run's ghost
  bool chaseCamera = false; ///< the camera's yaw follows the car
  bool mute = false;

  /// Bumped on every change of a kept setting, so their owners notice.
  unsigned revision = 0;
};

/// The name of the section's type and entry in "imgui.ini": [TarvikDash][Settings].
inline constexpr const char* kSettingsSectionType = "TarvikDash";
inline constexpr const char* kSettingsSectionName = "Settings";

/// Applies one line of the section; returns false (changing nothing) when the
/// line is not a known `Name=value` with a readable value.
bool applySettingLine(Settings& settings, std::string_view line);

/// The kept settings as the section's lines, each ending in a newline.
std::string settingLines(const Settings& settings);

} // namespace ovra
