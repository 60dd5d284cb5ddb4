// The course can be won, and the race simulation is repeatable: the built-in
// autopilot drives the headless simulation of the generated course through
// every checkpoint in order, and the inputs it gave, stepped again in a new
// simulation, give the same car poses bit for bit.

#include <cstdio>
#include <cstring>
#include <vector>

#include <random>
#include <string_view>

#include <gtest/gtest.h>

#include "base/FixedStep.hpp"

#include "game/car/VehiclePhysics.hpp"
#include "game/course/CourseLayout.hpp"
#include "game/course/WorldMaps.hpp"
#include "game/race/Autopilot.hpp"
#include "game/race/RaceSim.hpp"
#include "game/race/Records.hpp"
#include "game/race/Replay.hpp"

using namespace tarvik;

namespace {

const std::string kAssets = TARVIK_ASSETS_DIR;
constexpr uint64_t kStepLimit = 600 * 60; // ten simulated minutes

CourseLayout generatedCourse() {
  auto maps = readWorldMaps(kAssets + "/textures/heightmap.png", kAssets + "/textures/props.png");
  EXPECT_TRUE(maps.has_value()) << maps.error();
  return layoutCourse(*maps, CourseStart{});
}

bool samePose(const GhostFrame& a, const GhostFrame& b) {
  return std::memcmp(a.parts.data(), b.parts.data(), sizeof(a.parts)) == 0;
}

TEST(CourseAutopilot, CollectsEveryCheckpointInOrderAndReplaysBitForBit) {
  const CourseLayout course = generatedCourse();
  ASSERT_FALSE(course.checkpoints.empty());

  RaceSim sim(course);
  sim.startClock();
  Autopilot autopilot;
  std::vector<DriveInput> inputs;
  std::vector<GhostFrame> poses;
  std::optional<RaceFinish> finish;
  while (!finish && sim.getStepCount() < kStepLimit) {
    const uint64_t before = sim.getCollectedCount();
    inputs.push_back(autopilot.next(sim));
    finish = sim.step(inputs.back()).finish;
    poses.push_back(sim.pose());
    if (sim.getCollectedCount() != before) {
      std::printf("checkpoint %llu of %zu at %.2f s\n", static_cast<unsigned long long>(sim.getCollectedCount()),
                  course.checkpoints.size(), sim.getRace().getElapsedSeconds());
    }
  }
  ASSERT_TRUE(finish.has_value()) << "stuck before checkpoint " << sim.getCollectedCount() << " after "
                                  << sim.getStepCount() << " steps";
  EXPECT_EQ(sim.getCollectedCount(), course.checkpoints.size());
  // The clock is the steps it ran, to the nanosecond.
  EXPECT_EQ(finish->times.time, double(stepNanoseconds(inputs.size())) / 1e9);
  EXPECT_EQ(finish->times.splits.size(), course.checkpoints.size());
  std::printf("The autopilot finished the course in %.2f simulated seconds.\n", finish->times.time);

  // The same inputs again, in a simulation of its own.
  RaceSim replay(course);
  replay.startClock();
  std::optional<RaceFinish> replayed;
  for (size_t i = 0; i < inputs.size(); ++i) {
    replayed = replay.step(inputs[i]).finish;
    ASSERT_TRUE(samePose(replay.pose(), poses[i])) << "the replay parts from the run at step " << i;
  }
  ASSERT_TRUE(replayed.has_value());
  EXPECT_EQ(replayed->times.time, finish->times.time);
  EXPECT_EQ(replayed->times.splits, finish->times.splits);

  // A restart puts the course back as it was built: the same inputs drive
  // the same run again in the simulation that drove the first.
  sim.restart();
  sim.startClock();
  for (size_t i = 0; i < inputs.size(); ++i) {
    sim.step(inputs[i]);
    ASSERT_TRUE(samePose(sim.pose(), poses[i])) << "the run after the restart parts at step " << i;
  }

  // The tape the simulation kept replays to the same finish, and proves it.
  const ReplayResult fromTape = replayTape(course, replay.getTape());
  ASSERT_TRUE(fromTape.finish.has_value());
  EXPECT_EQ(fromTape.finish->times.time, finish->times.time);
  RaceRecord record{.course = 0, .times = finish->times, .tape = replay.getTape(), .ghost = {}};
  const auto ghost = verifyRecord(course, record);
  ASSERT_TRUE(ghost.has_value()) << ghost.error();
  EXPECT_EQ(ghost->frames().size(), inputs.size());

  // The same tape fed through the frame loop at 60, at 5 and at a random mix
  // of frames a second: the same steps, the same time.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> frameTime(0.001f, 0.3f);
  for (const char* rate : {"60", "5", "mixed"}) {
    SCOPED_TRACE(rate);
    RaceSim framed(course);
    ovra::FixedStepAccumulator accumulator;
    size_t next = 0;
    std::optional<RaceFinish> framedFinish;
    framed.startClock();
    while (!framedFinish && next < inputs.size()) {
      const float dt = std::string_view(rate) == "60" ? 1.0f / 60.0f
                       : std::string_view(rate) == "5" ? 0.2f
                                                        : frameTime(random);
      for (int steps = accumulator.advance(ovra::clampFrameTime(dt)); steps > 0 && !framedFinish; --steps) {
        framedFinish = framed.step(inputs[next++]).finish;
      }
    }
    ASSERT_TRUE(framedFinish.has_value());
    EXPECT_EQ(framedFinish->times.time, finish->times.time);
  }
}

TEST(RaceSim, NothingIsCollectedAndNoTimeCountsBeforeTheClockStarts) {
  const CourseLayout course = generatedCourse();
  ASSERT_FALSE(course.checkpoints.empty());
  RaceSim sim(course);
  // The first checkpoint is put right where the car stands: it is not taken
  // while the clock waits.
  CourseLayout atTheStart = course;
  atTheStart.checkpoints.front().position = sim.getCar().chassisPosition();
  RaceSim waiting(atTheStart);
  for (int i = 0; i < 60; ++i) {
    EXPECT_FALSE(waiting.step({}).collected);
  }
  EXPECT_EQ(waiting.getCollectedCount(), 0u);
  EXPECT_EQ(waiting.getRace().getElapsedSeconds(), 0.0);

  waiting.startClock();
  waiting.recover(); // before the first checkpoint: back at the start
  bool collected = false;
  for (int i = 0; i < 60 && !collected; ++i) {
    collected = waiting.step({}).collected;
  }
  EXPECT_TRUE(collected);
  EXPECT_EQ(waiting.getCollectedCount(), 1u);
  EXPECT_GT(waiting.getRace().getElapsedSeconds(), 0.0);

  waiting.restart();
  EXPECT_EQ(waiting.getCollectedCount(), 0u);
  EXPECT_FALSE(waiting.getRace().isStarted());

  // A pad's trigger held through the restart drives: the clock starts with
  // the step it drives in, never after the car has moved.
  waiting.step({0.0f, 0.3f * kFullSpin});
  EXPECT_TRUE(waiting.getRace().isStarted());
  EXPECT_EQ(waiting.getTape().start(), 0u);
  for (int i = 0; i < 59; ++i) {
    waiting.step({0.0f, 0.3f * kFullSpin});
  }
  EXPECT_EQ(waiting.getRace().getElapsedSeconds(), 1.0);
}

TEST(RaceSim, StepTimeIsExactSixtiethsOfASecond) {
  EXPECT_EQ(stepNanoseconds(0), 0);
  EXPECT_EQ(stepNanoseconds(1), 16'666'666);
  EXPECT_EQ(stepNanoseconds(3), 50'000'000);
  EXPECT_EQ(stepNanoseconds(60), 1'000'000'000);
  EXPECT_EQ(stepNanoseconds(60 * 60 * 99 + 1), 5'940'000'000'000 + 16'666'666);
}

} // namespace
