// The race session on a course built in code: flat ground, the car facing
// two checkpoints straight ahead, no map files. The work beside the game
// (proofs, the records file) runs on real threads, as in the game; the tests
// take its results in the way the game does, one update per frame.

#include "game/race/RaceSession.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "game/car/VehiclePhysics.hpp"
#include "game/course/CourseLayout.hpp"
#include "game/race/ClockText.hpp"
#include "game/race/Records.hpp"
#include "support/TempDir.hpp"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

/// Full throttle straight ahead.
constexpr DriveInput kAhead{.steerAngle = 0.0f, .wheelSpeed = kFullSpin};
/// Steps after which a run down the course has surely finished.
constexpr int kEnoughSteps = 60 * 30;

CourseLayout straightCourse() {
  constexpr int kSide = 64;
  CourseLayout course{.ground = GroundHeights(std::vector<uint16_t>(kSide * kSide, 0), kSide, kSide)};
  course.spawn = {0.0f, kSpawnDrop, 0.0f};
  course.checkpoints = {{.order = 1, .position = {0.0f, 0.0f, 25.0f}}, {.order = 2, .position = {0.0f, 0.0f, 50.0f}}};
  return course;
}

/// A session on the course built in code, with the physics world on
/// `workers` threads.
struct SessionFixture {
  explicit SessionFixture(const std::filesystem::path& folder, unsigned workers = 1)
      : sim(straightCourse(), workers),
        session(sim, SessionCourse{.name = "straight", .authorTime = 10.0, .recordsPath = folder / "records.txt"}) {}

  /// Frames until the work beside the game is done (the records read, a
  /// finish proven), as the game would take them in.
  void settle() {
    for (int frame = 0; frame < 3000 && (frame < 4 || session.isBusy()); ++frame) {
      session.update();
      std::this_thread::sleep_for(2ms);
    }
    session.update();
  }

  /// Drives ahead until the finish; its time, or none.
  std::optional<RaceFinish> driveToFinish() {
    for (int i = 0; i < kEnoughSteps; ++i) {
      if (auto finish = session.step(kAhead).finish) {
        return finish;
      }
    }
    return std::nullopt;
  }

  RaceSim sim;
  RaceSession session;
};

TEST(RaceSession, TheClockStartsOnAFreshPressOrOnDrivingAndWaitsAfterARestart) {
  const ovra::test::TempDir dir;
  SessionFixture f(dir.path());
  const Race& race = f.session.getSim().getRace();

  // Standing still with no press: the world moves, the clock does not.
  for (int i = 0; i < 30; ++i) {
    f.session.step({});
  }
  EXPECT_FALSE(race.isStarted());
  // Any key that is no race command starts it, a repeat too before any restart.
  f.session.press(true);
  EXPECT_TRUE(race.isStarted());

  // After a restart, a key repeating since before it does not; a fresh one does.
  f.session.restart();
  EXPECT_FALSE(race.isStarted());
  EXPECT_EQ(f.session.getSim().getStepCount(), 0u);
  f.session.press(true);
  EXPECT_FALSE(race.isStarted());
  f.session.press(false);
  EXPECT_TRUE(race.isStarted());

  // A pad held through a restart drives, and driving starts the clock.
  f.session.restart();
  f.session.step(kAhead);
  EXPECT_TRUE(race.isStarted());

  // Paused, nothing moves on: neither the steps nor the clock.
  const uint64_t steps = f.session.getSim().getStepCount();
  f.session.setPaused(true);
  f.session.step(kAhead);
  EXPECT_EQ(f.session.getSim().getStepCount(), steps);
}

TEST(RaceSession, RecoveringPutsTheCarAboveTheLastCheckpointWithTheClockRunning) {
  const ovra::test::TempDir dir;
  SessionFixture f(dir.path());
  while (f.session.getSim().getCollectedCount() == 0 && f.session.getSim().getStepCount() < kEnoughSteps) {
    f.session.step(kAhead);
  }
  ASSERT_EQ(f.session.getSim().getCollectedCount(), 1u);
  const double clock = f.session.getSim().getRace().getElapsedSeconds();
  for (int i = 0; i < 30; ++i) {
    f.session.step({.steerAngle = kFullLock, .wheelSpeed = kFullSpin});
  }
  f.session.recover();
  const glm::vec3 at = f.session.getSim().getCar().chassisPosition();
  EXPECT_NEAR(at.x, 0.0f, 0.5f);
  EXPECT_NEAR(at.z, 25.0f, 0.5f);
  f.session.step({});
  EXPECT_GT(f.session.getSim().getRace().getElapsedSeconds(), clock);
  EXPECT_EQ(f.session.getSim().getCollectedCount(), 1u);
}

TEST(RaceSession, AFinishIsCheckedBesideTheGameKeptWhenProvenAndReplaysToItsTime) {
  const ovra::test::TempDir dir;
  double best = 0.0;
  {
    SessionFixture f(dir.path());
    f.settle();
    EXPECT_TRUE(f.session.recordsLoaded());
    EXPECT_EQ(f.session.getBest(), nullptr);

    const auto finish = f.driveToFinish();
    ASSERT_TRUE(finish);
    best = finish->times.time;
    // The step that finished did not wait for the proof.
    EXPECT_EQ(f.session.getFinishCheck(), FinishCheck::Checking);
    f.settle();
    EXPECT_EQ(f.session.getFinishCheck(), FinishCheck::NewBest);
    ASSERT_NE(f.session.getBest(), nullptr);
    EXPECT_EQ(f.session.getBest()->times.time, best);
    EXPECT_FALSE(f.session.getBest()->ghost.frames().empty());

    // The best run's replay reaches the finish at its time, and its ghost
    // is not shown over it.
    ASSERT_TRUE(f.session.watchReplay());
    EXPECT_TRUE(f.session.isReplaying());
    std::optional<RaceFinish> replayed;
    for (int i = 0; i < kEnoughSteps && !replayed; ++i) {
      replayed = f.session.step({}).finish;
      EXPECT_FALSE(f.session.ghostPose());
    }
    ASSERT_TRUE(replayed);
    EXPECT_EQ(replayed->times.time, best);

    // A slower run (standing a while with the clock running) is no best,
    // known at once.
    f.session.restart();
    EXPECT_FALSE(f.session.isReplaying());
    f.session.press();
    for (int i = 0; i < 120; ++i) {
      f.session.step({});
    }
    EXPECT_TRUE(f.session.ghostPose()) << "the best run's ghost drives beside a running race";
    ASSERT_TRUE(f.driveToFinish());
    EXPECT_EQ(f.session.getFinishCheck(), FinishCheck::NotBest);
  }

  // The next session proves the kept run and races against it.
  SessionFixture again(dir.path());
  again.settle();
  ASSERT_NE(again.session.getBest(), nullptr);
  EXPECT_EQ(clockText(again.session.getBest()->times.time), clockText(best));
  ASSERT_TRUE(again.session.getSim().getRace().getBest());
}

TEST(RaceSession, TheRunIsTheSameWhateverThePhysicsWorkerCount) {
  const ovra::test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "none");
  std::filesystem::create_directories(dir.path() / "two");
  SessionFixture none(dir.path() / "none", 0);
  SessionFixture two(dir.path() / "two", 2);
  const auto a = none.driveToFinish();
  const auto b = two.driveToFinish();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->times.time, b->times.time);
  EXPECT_EQ(a->times.splits, b->times.splits);
}

TEST(RaceSession, LeavingTheCourseStopsARunningProofAndKeepsTheFileAsItWas) {
  const ovra::test::TempDir dir;
  const std::filesystem::path file = dir.path() / "records.txt";
  // A record whose tape drives in circles with the clock running for as
  // long as a tape may run: its replay would take many seconds before it
  // could refuse it.
  RaceRecord record{.course = courseFingerprint(straightCourse().checkpoints),
                    .times = {.time = 2.0, .splits = {1.0, 2.0}}};
  record.tape.markStart();
  const TapeInput circling = toTape({.steerAngle = kFullLock, .wheelSpeed = kFullSpin});
  for (uint64_t i = 0; i < RunTape::kMaxSteps; ++i) {
    record.tape.add(circling, false);
  }
  const std::string text = serialiseRecord(record);
  std::ofstream(file) << text;

  auto f = std::make_unique<SessionFixture>(dir.path());
  for (unsigned i = 0; i < RaceSession::kFramesBeforeSideWork; ++i) {
    f->session.update();
  }
  ASSERT_TRUE(f->session.isBusy());
  std::this_thread::sleep_for(200ms); // the proof is under way
  const auto before = std::chrono::steady_clock::now();
  f.reset();
  // Only a generous bound: the replay to the end would take far longer.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);

  // Neither proven nor disproven: the file stays where and as it was.
  std::ifstream in(file);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, text);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename(), "records.txt");
  }
}

} // namespace
} // namespace tarvik
