#pragma once
// The settings the layers share instead of reaching into each other: what the
// options window tunes for this run, and the player's choices that
// "imgui.ini" keeps between runs in its [TarvikDash][Settings] section, one
// `Name=value` line each. A missing line or a value that cannot be read means
// the default.
//
// They flow one way: whoever changes a value does it through the one
// SettingsStore, and the store tells every listener once that something
// changed. Nobody polls them per frame.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

/// Auto holds the frame rate by moving the 3D passes' resolution between
/// Fast's and Full's (see AutoScale).
enum class Quality { Full, Fast, Auto };
/// Every quality, in the order every list of them shows.
inline constexpr std::array kQualities{Quality::Auto, Quality::Full, Quality::Fast};

/// "Full", "Fast" or "Auto": the one place the names are written.
std::string_view qualityName(Quality quality);
std::optional<Quality> parseQuality(std::string_view text);

struct Settings {
  // The options window's, for this run only.
  float tessellationFactor = 1.0f; ///< terrain detail, scales the tessellation levels
  float edgeThreshold = 0.0001f;   ///< depth difference that draws an outline

  // The player's, kept in "imgui.ini".
  Quality quality = Quality::Auto;
  bool fullscreen = false;  ///< borderless, the size of the window's display
  bool ghost = true;        ///< race against the best run's ghost
  bool chaseCamera = false; ///< the camera's yaw follows the car
  bool mute = false;
  int volume = 100;         ///< sound volume in percent, 0 to 100
  bool keysHint = true;     ///< the panel listing the keys, until the player first drives
  std::string course;       ///< the short name of the course raced last; empty for the first

  bool operator==(const Settings&) const = default;
  /// Whether the values "imgui.ini" keeps differ.
  bool keptDiffers(const Settings& other) const;
};

/// The one settings object of a run.
class SettingsStore {
public:
  /// Told after a change, with the values before it.
  using Listener = std::function<void(const Settings& now, const Settings& before)>;

  /// Keeps a listener while it lives.
  class Subscription {
  public:
    Subscription() = default;
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription();

  private:
    friend class SettingsStore;
    struct Listeners;
    Subscription(std::weak_ptr<Listeners> listeners, unsigned id) : mListeners(std::move(listeners)), mId(id) {}
    void release();
    std::weak_ptr<Listeners> mListeners;
    unsigned mId = 0;
  };

  explicit SettingsStore(Settings initial = {});
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  const Settings& get() const { return mSettings; }
  /// Makes `next` the settings; when it differs, every listener is told once.
  void set(const Settings& next);
  /// Edits a copy of the settings and sets it.
  void change(const std::function<void(Settings&)>& edit);
  /// Tells `listener` of every change from now on, while the subscription lives.
  [[nodiscard]] Subscription subscribe(Listener listener);

private:
  Settings mSettings;
  std::shared_ptr<Subscription::Listeners> mListeners;
};

/// The volume's bounds, in percent.
inline constexpr int kMaxVolume = 100;

/// The name of the section's type and entry in "imgui.ini": [TarvikDash][Settings].
inline constexpr const char* kSettingsSectionType = "TarvikDash";
inline constexpr const char* kSettingsSectionName = "Settings";

/// Applies one line of the section; returns false (changing nothing) when the
/// line is not a known `Name=value` with a readable value.
bool applySettingLine(Settings& settings, std::string_view line);

/// The settings the section holds in the text of a whole "imgui.ini", read
/// the way the UI reads them (the defaults where a line is missing or cannot
/// be read). For what must be known before the UI has read the file.
Settings settingsInIniText(std::string_view text);

/// The kept settings as the section's lines, each ending in a newline.
std::string settingLines(const Settings& settings);

} // namespace ovra
