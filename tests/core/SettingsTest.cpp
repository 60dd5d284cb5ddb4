/*
 * Checks how single lines, larger texts and a live store end up as Settings values. The table
 * tests feed one line at a time to applySettingLine on fresh defaults, and the round trip sends
 * the output of settingLines back through that same parser. settingsInIniText is checked as the
 * step that picks one section out of a bigger text. The SettingsStore tests cover who hears of a
 * change and for how long, and keptDiffers is checked field by field.
 */
#include <gtest/gtest.h>

#include "base/Settings.hpp"

using ovra::Quality;
using ovra::Settings;

namespace {

// One input line and the state expected after it. fullscreen sits last with a default value, so
// rows that leave it out expect windowed mode.
struct LineCase {
  const char* line;
  bool applied;
  Quality quality;
  bool ghost;
  bool chaseCamera;
  bool mute;
  bool fullscreen = false;
};

// Every case starts from the defaults (Auto, windowed, ghost on, chase
// camera off, sound on).
const LineCase kLineCases[] = {
    {"Quality=Fast", true, Quality::Fast, true, false, false},
    {"Quality=Full", true, Quality::Full, true, false, false},
    {"Quality=Auto", true, Quality::Auto, true, false, false},
    {" Quality = Fast \r", true, Quality::Fast, true, false, false},
    {"Quality=fast", false, Quality::Auto, true, false, false},
    {"Quality=", false, Quality::Auto, true, false, false},
    {"Ghost=0", true, Quality::Auto, false, false, false},
    {"ChaseCamera=1", true, Quality::Auto, true, true, false},
    {"Mute=1", true, Quality::Auto, true, false, true},
    {"Fullscreen=1", true, Quality::Auto, true, false, false, true},
    {"Fullscreen=0", true, Quality::Auto, true, false, false, false},
    {"Fullscreen=on", false, Quality::Auto, true, false, false, false},
    {"Mute=yes", false, Quality::Auto, true, false, false},
    {"Mute=10", false, Quality::Auto, true, false, false},
    {"Loudness=3", false, Quality::Auto, true, false, false},
    {"Mute", false, Quality::Auto, true, false, false},
    {"", false, Quality::Auto, true, false, false},
    {"=1", false, Quality::Auto, true, false, false},
};

} // namespace

// The return value and the fields are checked together because neither proves the other:
// "Quality=Auto" must return true although nothing changes, while "Mute=10" must return false and
// leave mute off. Spaces around key and value and a trailing \r are dropped, but case counts, so
// "Quality=fast" is refused.
TEST(SettingLine, AppliesKnownValuesAndIgnoresEverythingElse) {
  for (const LineCase& c : kLineCases) {
    Settings settings;
    EXPECT_EQ(ovra::applySettingLine(settings, c.line), c.applied) << c.line;
    EXPECT_EQ(settings.quality, c.quality) << c.line;
    EXPECT_EQ(settings.ghost, c.ghost) << c.line;
    EXPECT_EQ(settings.chaseCamera, c.chaseCamera) << c.line;
    EXPECT_EQ(settings.mute, c.mute) << c.line;
    EXPECT_EQ(settings.fullscreen, c.fullscreen) << c.line;
  }
}

TEST(SettingLines, ReadBackToTheSameSettings) {
  Settings written;
  written.quality = Quality::Fast;
  written.ghost = false;
  written.chaseCamera = true;
  written.mute = true;
  written.fullscreen = true;
  // The exact text fixes the order of the lines. Volume=100 and KeysHint=1 come from the defaults,
  // and an empty course writes no line, which fits the parser refusing "Course=".
  EXPECT_EQ(ovra::settingLines(written),
            "Quality=Fast\nFullscreen=1\nGhost=0\nChaseCamera=1\nMute=1\nVolume=100\nKeysHint=1\n");
  // These fields also leave their defaults now, so one that is not written or not read back shows
  // up in the final comparison.
  written.volume = 35;
  written.keysHint = false;
  written.course = "ridge-run";
  const std::string text = ovra::settingLines(written);

  Settings read;
  size_t start = 0;
  // The walk relies on the newline that ends each line, the last one included: "Quality=Fast" ends
  // at index 12, so the next line starts at 13, and after the last line start equals text.size().
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    EXPECT_TRUE(ovra::applySettingLine(read, std::string_view(text).substr(start, end - start)));
    start = end + 1;
  }
  EXPECT_EQ(read, written);
}

// Volume takes whole numbers from 0 to 100, both ends included, with nothing after the digits. A
// course name may hold letters, digits, underscores and hyphens, but not be empty.
TEST(SettingLine, VolumeAndCourseTakeOnlyWhatTheyCanHold) {
  struct Case {
    const char* line;
    bool applied;
  };
  const Case cases[] = {
      {"Volume=0", true},     {"Volume=100", true},   {"Volume=101", false},  {"Volume=-1", false},
      {"Volume=50%", false},  {"Volume=", false},     {"Course=valley", true}, {"Course=ridge_2-b", true},
      {"Course=", false},     {"Course=../x", false}, {"Course=a b", false},  {"KeysHint=0", true},
  };
  for (const Case& c : cases) {
    Settings settings;
    EXPECT_EQ(ovra::applySettingLine(settings, c.line), c.applied) << c.line;
    if (!c.applied) {
      // A refused line must leave no trace in any field: "Volume=50%" may not store the 50 it
      // began with.
      EXPECT_EQ(settings, Settings{}) << c.line;
    }
  }
}

// The course to start on is read from the file before the UI reads it; both
// must come to the same settings.
TEST(SettingsInIniText, ReadsOnlyTheGamesSection) {
  struct Case {
    const char* text;
    const char* course;
    ovra::Quality quality;
  };
  // The rows cover a section that ends at the next header (ridge wins over the later meadow), CRLF
  // line ends, and keys outside the section. A refused course does not stop the Quality line after
  // it, even when that line has no final newline.
  const Case cases[] = {
      {"[Window][Debug##Default]\nPos=60,60\n\n[TarvikDash][Settings]\nQuality=Fast\nCourse=ridge\n\n"
       "[Window][Options]\nCourse=meadow\n",
       "ridge", Quality::Fast},
      {"[TarvikDash][Settings]\r\nCourse=canyon\r\nQuality=Full\r\n", "canyon", Quality::Full},
      {"[Window][Other]\nCourse=meadow\nQuality=Fast\n", "", Quality::Auto},
      {"[TarvikDash][Settings]\nCourse=../etc\nQuality=Fast", "", Quality::Fast},
      {"Course=meadow\n", "", Quality::Auto},
      {"", "", Quality::Auto},
  };
  for (const Case& c : cases) {
    const Settings settings = ovra::settingsInIniText(c.text);
    EXPECT_EQ(settings.course, c.course) << c.text;
    EXPECT_EQ(settings.quality, c.quality) << c.text;
  }
}

TEST(SettingsStore, AChangeReachesEachListenerOnceAndOnlyWhileSubscribed) {
  ovra::SettingsStore store;
  struct Heard {
    int count = 0;
    Settings now;
    Settings before;
  };
  Heard first;
  Heard second;
  // The callback holds a reference to its Heard, so both Heard objects are declared before the
  // subscriptions and outlive them. The returned subscription must be kept, since its lifetime is
  // what keeps the callback registered.
  auto listen = [&store](Heard& heard) {
    return store.subscribe([&heard](const Settings& now, const Settings& before) {
      ++heard.count;
      heard.now = now;
      heard.before = before;
    });
  };
  auto firstSubscription = listen(first);
  {
    const auto secondSubscription = listen(second);
    store.change([](Settings& settings) { settings.quality = Quality::Fast; });
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 1);
    EXPECT_EQ(first.now.quality, Quality::Fast);
    EXPECT_EQ(first.before.quality, Quality::Auto);
    EXPECT_EQ(store.get().quality, Quality::Fast);

    // Setting what is already there is no change.
    store.change([](Settings& settings) { settings.quality = Quality::Fast; });
    // Setting the whole value follows the same rule as change: equal settings notify nobody.
    store.set(store.get());
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 1);
  }
  // The second listener's subscription is gone: it hears nothing more.
  store.change([](Settings& settings) { settings.ghost = false; });
  EXPECT_EQ(first.count, 2);
  EXPECT_EQ(second.count, 1);
  EXPECT_FALSE(first.now.ghost);

  // A moved subscription keeps listening; a reset one stops.
  auto moved = std::move(firstSubscription);
  store.change([](Settings& settings) { settings.mute = true; });
  EXPECT_EQ(first.count, 3);
  // Assigning an empty subscription releases the one held, so the real change of mute below goes
  // unheard.
  moved = {};
  store.change([](Settings& settings) { settings.mute = false; });
  EXPECT_EQ(first.count, 3);
}

TEST(SettingsStore, OnlyThePlayersChoicesAreKept) {
  Settings a;
  Settings b = a;
  // These two fields differ between a and b, yet must not count as a difference to keep.
  b.tessellationFactor = 0.5f;
  b.edgeThreshold = 0.0002f;
  EXPECT_FALSE(a.keptDiffers(b));
  // The unary plus turns each lambda into a plain function pointer; without it every lambda has
  // its own type and the list could not be formed. Each edit gets a fresh copy, so a field left
  // out of the comparison cannot hide behind another.
  for (auto edit : {+[](Settings& s) { s.quality = Quality::Fast; }, +[](Settings& s) { s.ghost = false; },
                    +[](Settings& s) { s.chaseCamera = true; }, +[](Settings& s) { s.mute = true; },
                    +[](Settings& s) { s.volume = 20; }, +[](Settings& s) { s.keysHint = false; },
                    +[](Settings& s) { s.course = "ridge"; }, +[](Settings& s) { s.fullscreen = true; }}) {
    Settings c = a;
    edit(c);
    EXPECT_TRUE(a.keptDiffers(c));
  }
}
