/*
 * Checks how a finishing time is turned into a medal by comparing it with the author's time plus a
 * margin for each medal. It also checks the step to the next better medal and the conversion
 * between medals and their names.
 */
#include "game/race/Medal.hpp"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

constexpr double kAuthor = 72.7;
constexpr double kJust = 1.0 / 120.0; // half a simulation step

TEST(MedalTest, TimesJustUnderAndOverEachMarginEarnTheRightMedal) {
  struct Case {
    double time;
    Medal expected;
  };
  // Gold includes its limit: a time of exactly author plus margin still earns it. Half a step
  // later falls to Silver.
  const Case cases[] = {
      {kAuthor - 10.0, Medal::Gold},
      {kAuthor, Medal::Gold},
      {kAuthor + kGoldMargin - kJust, Medal::Gold},
      {kAuthor + kGoldMargin, Medal::Gold},
      {kAuthor + kGoldMargin + kJust, Medal::Silver},
      {kAuthor + kSilverMargin - kJust, Medal::Silver},
      {kAuthor + kSilverMargin + kJust, Medal::Bronze},
      {kAuthor + kBronzeMargin - kJust, Medal::Bronze},
      {kAuthor + kBronzeMargin + kJust, Medal::None},
      {kAuthor + 600.0, Medal::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(medalFor(c.time, kAuthor), c.expected) << "time " << c.time;
  }
}

TEST(MedalTest, MarginsGrowFromGoldToBronze) {
  EXPECT_LT(medalTime(Medal::Gold, kAuthor), medalTime(Medal::Silver, kAuthor));
  EXPECT_LT(medalTime(Medal::Silver, kAuthor), medalTime(Medal::Bronze, kAuthor));
  // Gold is within reach without beating the author.
  EXPECT_GT(medalTime(Medal::Gold, kAuthor), kAuthor);
}

TEST(MedalTest, NextMedalAndNamesRoundTrip) {
  EXPECT_EQ(nextMedal(Medal::None), Medal::Bronze);
  EXPECT_EQ(nextMedal(Medal::Bronze), Medal::Silver);
  EXPECT_EQ(nextMedal(Medal::Silver), Medal::Gold);
  EXPECT_EQ(nextMedal(Medal::Gold), std::nullopt);
  for (const Medal medal : {Medal::None, Medal::Bronze, Medal::Silver, Medal::Gold}) {
    EXPECT_EQ(parseMedal(medalName(medal)), medal);
  }
  // Names must match exactly, so lower case is refused.
  EXPECT_EQ(parseMedal("gold"), std::nullopt);
  EXPECT_EQ(parseMedal(""), std::nullopt);
}

} // namespace
} // namespace tarvik
