#include "game/race/RaceSession.hpp"

#include <utility>

#include <spdlog/spdlog.h>

#include "game/race/ClockText.hpp"
#include "game/race/Replay.hpp"

namespace tarvik {

RaceSession::RaceSession(RaceSim& sim, SessionCourse course)
    : mSim(sim), mCourse(std::move(course)), mLayout(std::make_shared<const CourseLayout>(sim.getCourse())),
      mRecords(std::make_unique<RecordsFile>(mCourse.recordsPath, courseFingerprint(sim.getCourse().checkpoints))) {}

RaceSession::~RaceSession() {
  // Stopped first, so that nothing they run reaches a member that is gone;
  // the members' own order does the same, this only makes it plain.
  mAuthorWorker.cancel();
  mRecordsWorker.cancel();
}

StepEvents RaceSession::step(const DriveInput& input) {
  // Paused: neither the clock nor the world moves on.
  if (mPaused) {
    return {};
  }
  if (mReplay) {
    const StepEvents events = mReplay->step(mSim);
    if (events.finish) {
      spdlog::info("Replay finished in {}", clockText(events.finish->times.time));
    }
    return events;
  }
  // An input that drives starts the clock (the simulation's rule), a pad's
  // held through a restart too: the car never moves under its own power
  // with the clock stopped.
  const StepEvents events = mSim.step(input);
  if (events.collected && mSim.getCollectedCount() == mSim.getCheckpointCount()) {
    spdlog::info("All checkpoints collected!");
  }
  if (events.finish) {
    onFinish(*events.finish);
  }
  return events;
}

void RaceSession::press(bool repeat) {
  if (mReplay || (mFreshPressOnly && repeat)) {
    return;
  }
  mSim.startClock();
}

void RaceSession::restart() {
  mReplay.reset();
  // A key repeating since before the restart does not start the clock: it
  // waits for the next press.
  mFreshPressOnly = true;
  mSim.restart();
  mFinishCheck = FinishCheck::None;
  spdlog::info("Race restarted.");
}

void RaceSession::recover() {
  if (mReplay) {
    return; // the replay's recoveries are on its tape
  }
  mSim.recover();
  spdlog::info("Car recovered.");
}

bool RaceSession::watchReplay() {
  if (!mBest) {
    return false;
  }
  mSim.restart();
  mFinishCheck = FinishCheck::None;
  mReplay.emplace(mBest->tape);
  spdlog::info("Replay of the best run: {}", clockText(mBest->times.time));
  return true;
}

void RaceSession::update() {
  if (mFrames < kFramesBeforeSideWork && ++mFrames == kFramesBeforeSideWork) {
    startRecordsLoad();
  }
  if (mAuthorRunDue && mFrames >= kFramesBeforeSideWork) {
    mAuthorRunDue = false;
    startAuthorRun();
  }
  std::vector<Result> results;
  {
    std::lock_guard lock(mResultsMutex);
    results.swap(mResults);
  }
  for (Result& result : results) {
    result();
  }
}

bool RaceSession::isBusy() const {
  if (!mRecordsWorker.isIdle() || !mAuthorWorker.isIdle()) {
    return true;
  }
  std::lock_guard lock(mResultsMutex);
  return !mResults.empty();
}

void RaceSession::deliver(Result result) {
  std::lock_guard lock(mResultsMutex);
  mResults.push_back(std::move(result));
}

// The best run of this course, in its own file in the player's data folder,
// is raced against only once its replay proves it. Proving it replays the
// whole run, which takes longer than the start itself.
void RaceSession::startRecordsLoad() {
  mFrames = kFramesBeforeSideWork;
  mRecordsWorker.post([this, layout = mLayout](std::stop_token stop) {
    const auto& loaded = mRecords->load(
        [&layout, &stop](const RaceRecord& record) { return verifyRecord(*layout, record, stop); }, stop);
    if (stop.stop_requested()) {
      return;
    }
    std::shared_ptr<const RaceRecord> best = loaded ? std::make_shared<const RaceRecord>(*loaded) : nullptr;
    deliver([this, best = std::move(best)] {
      mRecordsLoaded = true;
      if (best && !mBest) {
        mBest = best;
        spdlog::info("Best time: {}", clockText(best->times.time));
        mSim.getRace().setBest(best->times);
      }
      // The author's run gives the medals' times and, with no best run of
      // the player's, the ghost. The race can start before it is done.
      if (!mCourse.authorTime || !mBest) {
        mAuthorRunDue = true;
      }
    });
  });
}

void RaceSession::startAuthorRun() {
  mAuthorWorker.post([this, layout = mLayout](std::stop_token stop) {
    auto run = std::make_shared<AutopilotRun>(autopilotRun(*layout, kAutopilotStepLimit, stop));
    if (stop.stop_requested()) {
      return;
    }
    deliver([this, run] {
      if (!run->finish) {
        spdlog::info("Author time of {}: none (the autopilot reached {} of {} checkpoints)", mCourse.name,
                     run->collected, run->checkpoints);
        return;
      }
      if (!mCourse.authorTime) {
        // A course added by hand without one: the autopilot's run gives it,
        // as the generator's does for its own courses.
        mCourse.authorTime = run->finish->times.time;
        spdlog::info("Author time of {}: {} (the autopilot's run)", mCourse.name, clockText(*mCourse.authorTime));
      }
      mAuthorRun = std::move(*run);
    });
  });
}

void RaceSession::onFinish(const RaceFinish& finish) {
  spdlog::info("Finished in {}", clockText(finish.times.time));
  const std::optional<double> author = mCourse.authorTime;
  const Medal medal = author ? medalFor(finish.times.time, *author) : Medal::None;
  if (author) {
    spdlog::info("Medal: {}", medalName(medal));
  }
  if (mRecordsLoaded && mBest && !(finish.times.time < mBest->times.time) && mPendingFinishes == 0) {
    mFinishCheck = FinishCheck::NotBest;
    return;
  }
  // A finish within the first frames of a course is compared with the best
  // run once that is proven: the records' proof goes first in the queue.
  if (mFrames < kFramesBeforeSideWork) {
    startRecordsLoad();
  }
  // A new best is kept only as what its replay proves; the replay also gives
  // its ghost. Both the proof and the file's write run on the records
  // worker, after the records' own proof.
  RaceRecord run;
  run.times = finish.times;
  run.tape = mSim.getTape();
  run.medal = medal;
  mFinishCheck = FinishCheck::Checking;
  ++mPendingFinishes;
  mRecordsWorker.post([this, layout = mLayout, run = std::move(run)](std::stop_token stop) mutable {
    const auto& best = mRecords->getBest();
    if (best && !(run.times.time < best->times.time)) {
      deliver([this] { takeFinishCheck(FinishCheck::NotBest, nullptr, {}); });
      return;
    }
    auto ghost = verifyRecord(*layout, run, stop);
    if (stop.stop_requested()) {
      return;
    }
    if (!ghost) {
      deliver([this, why = ghost.error()] { takeFinishCheck(FinishCheck::Refused, nullptr, why); });
      return;
    }
    run.ghost = std::move(*ghost);
    const double time = run.times.time;
    if (!mRecords->offer(std::move(run))) {
      deliver([this] { takeFinishCheck(FinishCheck::NotBest, nullptr, {}); });
      return;
    }
    auto kept = std::make_shared<const RaceRecord>(*mRecords->getBest());
    deliver([this, kept = std::move(kept), time] {
      spdlog::info("New best time: {}", clockText(time));
      takeFinishCheck(FinishCheck::NewBest, kept, {});
    });
  });
}

void RaceSession::takeFinishCheck(FinishCheck check, std::shared_ptr<const RaceRecord> best,
                                  const std::string& refusal) {
  --mPendingFinishes;
  if (check == FinishCheck::Refused) {
    spdlog::warn("The run's replay does not prove its time ({}): it is not kept.", refusal);
  }
  if (best) {
    mBest = std::move(best);
  }
  // Only the latest finish's answer is shown: an earlier one answered late
  // does not overwrite it, nor does an answer after a restart.
  if (mPendingFinishes == 0 && mFinishCheck == FinishCheck::Checking) {
    mFinishCheck = check;
  }
}

std::optional<GhostFrame> RaceSession::ghostPose() const {
  const Race& race = mSim.getRace();
  // The player's best run, or the author's until there is one.
  const GhostTrack* track = mBest ? &mBest->ghost : mAuthorRun ? &mAuthorRun->ghost : nullptr;
  if (mReplay || race.getState() != RaceState::Running || track == nullptr) {
    return std::nullopt;
  }
  return track->at(race.getElapsedSeconds());
}

} // namespace tarvik
