/*
 * Turns the player's settings into `Name=value` lines and back, and passes changes on to
 * listeners. settingsInIniText starts from the defaults and hands each line of its section to
 * applySettingLine, which writes a field only once its value has parsed, so a bad line leaves what
 * was there. settingLines must write names and value forms that applySettingLine accepts.
 * SettingsStore holds the current values and owns the listener list; subscriptions point to that
 * list weakly, so one may outlive the store.
 */
#include "base/Settings.hpp"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace ovra {

namespace {

// The result is a view into `text`, not a copy. Stripping '\r' lets lines that end in "\r\n"
// compare equal to the header and parse as values.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::optional<bool> parseFlag(std::string_view text) {
  if (text == "1") {
    return true;
  }
  if (text == "0") {
    return false;
  }
  return std::nullopt;
}

std::optional<int> parsePercent(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole text and lie in range: "80" gives 80, while "80%", "+80" and
  // "101" are refused rather than cut short or clamped.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 || value > kMaxVolume) {
    return std::nullopt;
  }
  return value;
}

/// A course's short name: letters, digits, '-' and '_', as the command line takes it.
bool isCourseName(std::string_view text) {
  return !text.empty() && text.size() <= 64 && std::ranges::all_of(text, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

} // namespace

std::string_view qualityName(Quality quality) {
  switch (quality) {
  case Quality::Fast: return "Fast";
  case Quality::Auto: return "Auto";
  case Quality::Full: break;
  }
  return "Full";
}

std::optional<Quality> parseQuality(std::string_view text) {
  // Searches by projection: each quality is turned into its name and compared with `text`, so the
  // match is case-sensitive and follows qualityName without a second table.
  const auto named = std::ranges::find(kQualities, text, qualityName);
  return named == kQualities.end() ? std::nullopt : std::optional(*named);
}

Settings settingsInIniText(std::string_view text) {
  const std::string header = std::string("[") + kSettingsSectionType + "][" + kSettingsSectionName + "]";
  Settings settings;
  bool inSection = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    // The last line may lack a newline; emptying `text` then ends the loop, as substr(end + 1)
    // would wrap round to 0 and read the same line forever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.starts_with('[')) {
      // As Dear ImGui reads it: a section runs to the next header.
      inSection = line == header;
    } else if (inSection) {
      // The result is not needed here: a refused line leaves the default or an earlier line's
      // value, and when a name occurs twice the last readable value wins.
      applySettingLine(settings, line);
    }
  }
  return settings;
}

bool applySettingLine(Settings& settings, std::string_view line) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) {
    return false;
  }
  const std::string_view name = trim(line.substr(0, equals));
  const std::string_view value = trim(line.substr(equals + 1));
  if (name == "Quality") {
    if (const auto quality = parseQuality(value)) {
      settings.quality = *quality;
      return true;
    }
    return false;
  }
  if (name == "Volume") {
    if (const auto volume = parsePercent(value)) {
      settings.volume = *volume;
      return true;
    }
    return false;
  }
  if (name == "Course") {
    if (isCourseName(value)) {
      settings.course = std::string(value);
      return true;
    }
    return false;
  }
  // The on/off settings share one parse: the name picks the field to write, and an unknown name
  // picks none.
  bool* flag = name == "Fullscreen"    ? &settings.fullscreen
               : name == "Ghost"       ? &settings.ghost
               : name == "ChaseCamera" ? &settings.chaseCamera
               : name == "Mute"        ? &settings.mute
               : name == "KeysHint"    ? &settings.keysHint
                                       : nullptr;
  if (flag == nullptr) {
    return false;
  }
  if (const auto parsed = parseFlag(value)) {
    *flag = *parsed;
    return true;
  }
  return false;
}

std::string settingLines(const Settings& settings) {
  // The {:d} prints a bool as 1 or 0, the only forms parseFlag reads; plain {} would print "true"
  // and be refused on the way back.
  std::string lines =
      fmt::format("Quality={}\nFullscreen={:d}\nGhost={:d}\nChaseCamera={:d}\nMute={:d}\nVolume={}\nKeysHint={:d}\n",
                  qualityName(settings.quality), settings.fullscreen, settings.ghost, settings.chaseCamera,
                  settings.mute, settings.volume, settings.keysHint);
  // An empty course gets no line, because isCourseName refuses an empty value; its absence reads
  // back as the empty default.
  if (!settings.course.empty()) {
    lines += fmt::format("Course={}\n", settings.course);
  }
  return lines;
}

// Leaves out tessellationFactor and edgeThreshold, which operator== does compare. A new kept
// setting has to be added here, in settingLines and in applySettingLine.
bool Settings::keptDiffers(const Settings& other) const {
  return quality != other.quality || fullscreen != other.fullscreen || ghost != other.ghost ||
         chaseCamera != other.chaseCamera || mute != other.mute || volume != other.volume ||
         keysHint != other.keysHint || course != other.course;
}

// Each listener sits behind a shared pointer, so the copy of the list made in set keeps a callable
// alive even if it unsubscribes while running. Ids start at 1, leaving 0 for a subscription that
// holds nothing.
struct SettingsStore::Subscription::Listeners {
  std::vector<std::pair<unsigned, std::shared_ptr<const Listener>>> entries;
  unsigned nextId = 1;
};

SettingsStore::Subscription& SettingsStore::Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    // The listener held so far is removed first; overwriting the id would leave it registered with
    // nothing able to remove it.
    release();
    mListeners = std::move(other.mListeners);
    mId = std::exchange(other.mId, 0);
  }
  return *this;
}

SettingsStore::Subscription::~Subscription() { release(); }

void SettingsStore::Subscription::release() {
  // The lock fails for an empty or moved-from subscription and once the store is gone; there is
  // then no entry to remove.
  if (const auto listeners = mListeners.lock()) {
    std::erase_if(listeners->entries, [id = mId](const auto& entry) { return entry.first == id; });
  }
  mListeners.reset();
}

SettingsStore::SettingsStore(Settings initial)
    : mSettings(initial), mListeners(std::make_shared<Subscription::Listeners>()) {}

SettingsStore::~SettingsStore() = default;

void SettingsStore::set(const Settings& next) {
  if (next == mSettings) {
    return;
  }
  // Copied before the assignment, since listeners are given the old values next to the new ones.
  const Settings before = mSettings;
  mSettings = next;
  // A listener may subscribe, unsubscribe or change the settings again while
  // it is told: the ones of this change are told from a copy of the list.
  const auto entries = mListeners->entries;
  for (const auto& [id, listener] : entries) {
    (*listener)(mSettings, before);
  }
}

void SettingsStore::change(const std::function<void(Settings&)>& edit) {
  // Working on a copy lets set compare old with new, and several edits made in one call reach the
  // listeners as one change.
  Settings next = mSettings;
  edit(next);
  set(next);
}

SettingsStore::Subscription SettingsStore::subscribe(Listener listener) {
  const unsigned id = mListeners->nextId++;
  mListeners->entries.emplace_back(id, std::make_shared<const Listener>(std::move(listener)));
  return Subscription(mListeners, id);
}

} // namespace ovra
