// The author's run is driven on a worker thread while the game's own
// simulation steps on the main thread: the two share Jolt's process-wide
// set-up, and the run must come out the same as when driven alone.

#include <future>
#include <optional>

#include <gtest/gtest.h>

#include "game/course/CourseCatalog.hpp"
#include "game/course/CourseLayout.hpp"
#include "game/course/WorldMaps.hpp"
#include "game/race/Autopilot.hpp"
#include "game/race/RaceSim.hpp"
#include "game/race/Records.hpp"
#include "game/race/Replay.hpp"

using namespace tarvik;

namespace {

const std::string kAssets = TARVIK_ASSETS_DIR;

TEST(AuthorRun, DrivenBesideAnotherSimulationItIsTheSameRunAndProvesItself) {
  auto maps = readWorldMaps(kAssets + "/textures/heightmap.png", kAssets + "/textures/props.png");
  ASSERT_TRUE(maps) << maps.error();
  const CourseLayout course = layoutCourse(*maps, defaultCourse().files.start);

  const AutopilotRun alone = autopilotRun(course);
  ASSERT_TRUE(alone.finish);
  EXPECT_EQ(alone.ghost.frames().size(), alone.tape.steps());

  // Worlds built and torn down on both threads at once.
  auto beside = std::async(std::launch::async, [&course] { return autopilotRun(course); });
  for (int i = 0; i < 3; ++i) {
    RaceSim sim(course);
    sim.startClock();
    Autopilot autopilot;
    for (int step = 0; step < 600; ++step) {
      sim.step(autopilot.next(sim));
    }
  }
  const AutopilotRun run = beside.get();
  ASSERT_TRUE(run.finish);
  EXPECT_EQ(run.finish->times.time, alone.finish->times.time);
  EXPECT_EQ(run.finish->times.splits, alone.finish->times.splits);
  EXPECT_EQ(run.tape.stretches(), alone.tape.stretches());

  const RaceRecord record{.times = run.finish->times, .tape = run.tape};
  EXPECT_TRUE(verifyRecord(course, record)) << "the author's tape replays to its time";
}

} // namespace
