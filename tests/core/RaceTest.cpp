/*
 * Checks the race clock, split times, the exhaust reset and the placing of a recovered car. Race
 * reads no clock of its own: callers pass timestamps in nanoseconds and the number of checkpoints
 * collected, so the tests choose the time freely and need no waiting. The order of calls is start,
 * then update as time passes; restart takes a race back to the state before start but keeps the
 * best run.
 */
#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include "game/course/Checkpoint.hpp"
#include "game/car/ExhaustParticles.hpp"
#include "game/race/Race.hpp"

using namespace tarvik;

namespace {

constexpr int64_t kSecond = 1'000'000'000;

// Rounded, because a product such as 120.42 * 1e9 may fall just below the whole number, and a
// plain cast would then lose a nanosecond.
int64_t at(double seconds) { return static_cast<int64_t>(std::llround(seconds * 1e9)); }

TEST(RaceSplits, SignAndColourTellAheadLevelAndBehind) {
  struct Case {
    double delta;
    const char* text;
    SplitTone tone;
  };
  // The tone follows the two decimals shown, not the raw difference: 0.004 reads "0.00" and is
  // level, while -0.006 rounds to "-0.01" and is ahead. A zero has no sign, even when it comes
  // from -0.004.
  const Case cases[] = {
      {-1.1, "-1.10", SplitTone::Ahead},   {0.42, "+0.42", SplitTone::Behind}, {0.0, "0.00", SplitTone::Level},
      {0.004, "0.00", SplitTone::Level},   {-0.004, "0.00", SplitTone::Level}, {-0.006, "-0.01", SplitTone::Ahead},
      {65.5, "+65.50", SplitTone::Behind},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    EXPECT_EQ(splitText(c.delta), c.text);
    EXPECT_EQ(splitTone(c.delta), c.tone);
  }
  const glm::vec4 ahead = splitColour(SplitTone::Ahead);
  const glm::vec4 behind = splitColour(SplitTone::Behind);
  const glm::vec4 level = splitColour(SplitTone::Level);
  EXPECT_GT(ahead.g, 2.0f * ahead.r) << "ahead is green";
  EXPECT_GT(behind.r, 2.0f * behind.g) << "behind is red";
  EXPECT_EQ(level, glm::vec4(1.0f)) << "level is white";
}

TEST(Race, TakesTheClockAtEachCheckpointAndShowsTheSplitForThreeSeconds) {
  Race race(3);
  race.setBest(RaceTimes{30.0, {10.0, 20.0, 30.0}});
  race.start(at(100.0));
  EXPECT_FALSE(race.update(at(105.0), 0));
  EXPECT_FALSE(race.visibleSplit(at(105.0)));

  // 109 - 100 = 9 s against the best run's 10 s gives a split of -1.
  EXPECT_FALSE(race.update(at(109.0), 1));
  ASSERT_TRUE(race.visibleSplit(at(109.0)));
  EXPECT_NEAR(race.visibleSplit(at(109.0))->delta, -1.0, 1e-9);
  EXPECT_TRUE(race.visibleSplit(at(111.9)));
  // The end is exclusive: taken at 109, the split still shows at 111.9 and is gone at exactly 112.
  EXPECT_FALSE(race.visibleSplit(at(112.0))) << "gone after three seconds";

  EXPECT_FALSE(race.update(at(120.42), 2));
  // Checkpoints count from zero here, so 1 is the second one.
  EXPECT_EQ(race.visibleSplit(at(120.42))->checkpoint, 1u);
  EXPECT_NEAR(race.visibleSplit(at(120.42))->delta, 0.42, 1e-6);
  // This pins the count and the first split; the second, 20.42, is already held to 1e-6 through
  // its delta above.
  EXPECT_EQ(race.getSplits(), (std::vector<double>{9.0, race.getSplits()[1]}));
}

TEST(Race, FinishesOnceAndANewBestOnlyWhenFaster) {
  struct Case {
    const char* name;
    std::optional<double> best;
    double finish;
    bool newBest;
  };
  // A level time is not a new best, so the run set first stays.
  const Case cases[] = {
      {"first finish", std::nullopt, 40.0, true},
      {"faster", 45.0, 40.0, true},
      {"level", 40.0, 40.0, false},
      {"slower", 35.0, 40.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Race race(2);
    if (c.best) {
      race.setBest(RaceTimes{*c.best, {*c.best / 2, *c.best}});
    }
    race.start(0);
    EXPECT_FALSE(race.update(at(15.0), 1));
    // The collected count has reached the course's two checkpoints, so this update returns the
    // finish.
    const auto finish = race.update(at(c.finish), 2);
    ASSERT_TRUE(finish);
    EXPECT_EQ(finish->newBest, c.newBest);
    EXPECT_EQ(finish->times.time, c.finish);
    EXPECT_EQ(finish->times.splits, (std::vector<double>{15.0, c.finish}));
    EXPECT_TRUE(race.isFinished());
    // The race takes over a new best itself, with no call to setBest.
    EXPECT_EQ(race.getBest()->time, c.newBest ? c.finish : *c.best);
    // The clock stands and the finish is not reported again.
    EXPECT_FALSE(race.update(at(c.finish + 5.0), 2));
    EXPECT_EQ(race.getElapsedSeconds(), c.finish);
    EXPECT_EQ(race.clockAt(at(c.finish + 9.0)), c.finish);
  }
}

TEST(Race, RestartFromEveryStateWaitsForTheNextKeyAtZero) {
  const auto notStarted = [](Race&) {};
  const auto running = [](Race& race) {
    race.start(0);
    race.update(at(12.0), 1);
  };
  const auto finished = [](Race& race) {
    race.start(0);
    race.update(at(12.0), 1);
    race.update(at(20.0), 2);
  };
  // Lambdas without captures convert to plain function pointers, which lets three different ones
  // share this table.
  const std::pair<const char*, void (*)(Race&)> states[] = {
      {"not started", notStarted}, {"running", running}, {"finished", finished}};
  for (const auto& [name, reach] : states) {
    SCOPED_TRACE(name);
    Race race(2);
    race.setBest(RaceTimes{25.0, {13.0, 25.0}});
    reach(race);
    race.restart();
    EXPECT_EQ(race.getState(), RaceState::NotStarted);
    EXPECT_EQ(race.getElapsedSeconds(), 0.0);
    EXPECT_TRUE(race.getSplits().empty());
    // In the finished case the last split was taken at 20 s and would show until 23 s, so only the
    // restart can have removed it.
    EXPECT_FALSE(race.visibleSplit(at(20.5)));
    EXPECT_FALSE(race.update(at(30.0), 0)) << "the clock waits for a key";
    EXPECT_EQ(race.getElapsedSeconds(), 0.0);
    ASSERT_TRUE(race.getBest()) << "the best run stays";
    race.start(at(40.0));
    // 41.5 - 40 = 1.5 s: nothing of the earlier run's start is left in the clock.
    race.update(at(41.5), 0);
    EXPECT_DOUBLE_EQ(race.getElapsedSeconds(), 1.5);
  }
}

TEST(Race, AnEmptyCourseFinishesAtOnceAndNoCourseNever) {
  Race empty(0);
  empty.start(0);
  // Zero collected already equals zero needed, so the first update finishes the race.
  EXPECT_TRUE(empty.update(at(0.02), 0));
  // No collected count gets this high, so the clock runs on without a finish.
  Race endless(UINT64_MAX);
  endless.start(0);
  EXPECT_FALSE(endless.update(at(500.0), 0));
  EXPECT_EQ(endless.getElapsedSeconds(), 500.0);
}

TEST(RaceRestart, ClearsTheExhaust) {
  ExhaustParticles exhaust;
  const ExhaustEmitter emitter{};
  exhaust.update(0.3f, emitter);
  exhaust.update(0.04f, emitter);
  ASSERT_GT(exhaust.liveCount(), 0u);
  exhaust.clear();
  EXPECT_EQ(exhaust.liveCount(), 0u);
  // The timer is checked besides the particles: time left in it could make the next short update
  // spawn one.
  EXPECT_EQ(exhaust.getSpawnTimer(), 0.0f);
  exhaust.update(0.04f, emitter);
  EXPECT_EQ(exhaust.liveCount(), 0u) << "no spawn time was left over";
}

TEST(RaceRecovery, UprightAboveTheLastCheckpointFacingTheNext) {
  const glm::vec3 spawn{-7.5f, 12.5f, -70.0f};
  const std::vector<Checkpoint> course{
      {0, {-7.5f, 3.0f, -40.0f}}, {1, {22.5f, 5.0f, -40.0f}}, {2, {22.5f, 4.0f, -80.0f}}};
  // Lying on its roof with the nose towards -X.
  const glm::quat roofFacingWest = glm::angleAxis(-glm::half_pi<float>(), glm::vec3(0.0f, 1.0f, 0.0f)) *
                                   glm::angleAxis(glm::pi<float>(), glm::vec3(0.0f, 0.0f, 1.0f));
  struct Case {
    uint64_t collected;
    glm::vec3 position;
    glm::vec3 forward;
  };
  // With n collected, the car stands at checkpoint n - 1 and faces checkpoint n. For n = 1 that is
  // from (-7.5, -40) to (22.5, -40) in x and z, which is +X. With none collected it stands at the
  // spawn point without the lift. After the last there is nothing to face, so the car's own
  // heading is kept, here -X.
  const Case cases[] = {
      {0, spawn, {0.0f, 0.0f, 1.0f}},                                // the spawn point, towards the first
      {1, {-7.5f, 3.0f + kRecoveryLift, -40.0f}, {1.0f, 0.0f, 0.0f}}, // the first, towards the second
      {2, {22.5f, 5.0f + kRecoveryLift, -40.0f}, {0.0f, 0.0f, -1.0f}},
      {3, {22.5f, 4.0f + kRecoveryLift, -80.0f}, {-1.0f, 0.0f, 0.0f}}, // all collected: its own heading
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.collected);
    const CarPlacement placement = recoveryPlacement(course, c.collected, spawn, roofFacingWest);
    EXPECT_LT(glm::distance(placement.position, c.position), 1e-5f);
    // Upright even where the next checkpoint lies higher, as from y = 3 to y = 5: the heading is
    // taken on the level, and the roll onto the roof is dropped.
    EXPECT_LT(glm::distance(placement.rotation * glm::vec3(0, 1, 0), glm::vec3(0, 1, 0)), 1e-5f);
    EXPECT_LT(glm::distance(placement.rotation * glm::vec3(0, 0, 1), c.forward), 1e-5f);
  }
}

} // namespace
