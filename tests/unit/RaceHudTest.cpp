#include "game/hud/RaceHud.hpp"

#include <gtest/gtest.h>

#include "game/race/Race.hpp"

namespace tarvik {
namespace {

/// A race of no checkpoints finished at `seconds` on the clock.
Race finishedAt(double seconds) {
  Race race(0);
  race.start(0);
  race.update(static_cast<int64_t>(seconds * 1e9), 0);
  return race;
}

TEST(RaceHud, TheFinishPanelNamesTheMedalWonAndTheNextToBeat) {
  constexpr double kAuthor = 60.0;
  struct Case {
    double time;
    const char* medal;
    const char* next;
  };
  const Case cases[] = {
      {59.0, "Gold medal", "Author time 01:00:00"},
      {61.5, "Gold medal", "Author time 01:00:00"},
      {63.0, "Silver medal", "Next: Gold at 01:02:00"},
      {70.0, "Bronze medal", "Next: Silver at 01:06:00"},
      {90.0, "No medal", "Next: Bronze at 01:15:00"},
  };
  for (const Case& c : cases) {
    const Race race = finishedAt(c.time);
    ASSERT_TRUE(race.isFinished()) << c.time;
    const RaceHudContent content = raceHudContent(race, 0, FinishCheck::NewBest, kAuthor);
    ASSERT_TRUE(content.finish) << c.time;
    EXPECT_EQ(content.finish->medal, c.medal) << c.time;
    EXPECT_EQ(content.finish->next, c.next) << c.time;
  }
  // Without an author time the panel has no medal lines.
  const RaceHudContent plain = raceHudContent(finishedAt(59.0), 0, FinishCheck::NewBest);
  ASSERT_TRUE(plain.finish);
  EXPECT_TRUE(plain.finish->medal.empty());
  EXPECT_TRUE(plain.finish->next.empty());
}

TEST(RaceHud, TheFinishPanelSaysCheckingUntilTheProofIsBack) {
  // A first finish: the race holds it as its best at once, the records only
  // once its replay proves it.
  const Race race = finishedAt(59.0);
  const struct {
    FinishCheck check;
    const char* best;
  } cases[] = {
      {FinishCheck::Checking, "Checking..."},
      {FinishCheck::NewBest, "New best time!"},
      {FinishCheck::NotBest, "Best 00:59:00"},
      {FinishCheck::Refused, "Not proven: not kept"},
  };
  for (const auto& c : cases) {
    const RaceHudContent content = raceHudContent(race, 0, c.check);
    ASSERT_TRUE(content.finish);
    EXPECT_EQ(content.finish->best, c.best) << static_cast<int>(c.check);
  }
}

} // namespace
} // namespace tarvik
