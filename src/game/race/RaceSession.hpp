#pragma once
// The race as the player lives it on one course, with nothing drawn: the live
// race stepped at the fixed step, the replay of the best run, restart,
// recovery, the finish, and the one rule that starts the clock on a press.
// Around it, the slow work that must never hold a frame or a step: proving
// the course's best run when the course is raced, proving and keeping a new
// best at a finish, and the author's run by the autopilot. Each runs on a
// worker beside the game and is taken in by `update`, once per frame, when it
// is done; none is ever waited for. Leaving the course (the session's end)
// cancels what still runs.
//
// The game layer feeds it input and draws what it holds; tests drive it on a
// course built in code.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include <functional>

#include "base/SerialWorker.hpp"
#include "game/race/Autopilot.hpp"
#include "game/race/FinishCheck.hpp"
#include "game/race/Ghost.hpp"
#include "game/race/Medal.hpp"
#include "game/race/RaceSim.hpp"
#include "game/race/Records.hpp"
#include "game/race/TapePlayer.hpp"

namespace tarvik {

/// The course a session races, as far as the session needs to know it.
struct SessionCourse {
  std::string name;
  std::optional<double> authorTime;   ///< seconds; none: the autopilot's run gives it
  std::filesystem::path recordsPath;  ///< the course's records file
};

class RaceSession {
public:
  /// Frames drawn on a new course before the work beside them starts (the
  /// first frames are not kept waiting for a core).
  static constexpr unsigned kFramesBeforeSideWork = 3;

  /// Races `sim` (which must outlive the session) on `course`. Nothing slow
  /// starts here: the records are read from the kFramesBeforeSideWork-th
  /// update on.
  RaceSession(RaceSim& sim, SessionCourse course);
  /// Cancels the work still running beside the game; waits only for it to
  /// notice (within one step of a replay).
  ~RaceSession();
  RaceSession(const RaceSession&) = delete;
  RaceSession& operator=(const RaceSession&) = delete;

  /// One fixed step: the replay's next step while a replay plays, the
  /// player's `input` otherwise; nothing while paused.
  StepEvents step(const DriveInput& input);
  /// A key or button pressed that is no race command: it starts the clock,
  /// but not a key repeating since before a restart, and not in a replay
  /// (its clock starts where its tape did).
  void press(bool repeat = false);
  /// The race from the start: the car where it started, no checkpoint, the
  /// clock waiting for the next press; a replay ends.
  void restart();
  /// The car upright above the last collected checkpoint; the clock runs
  /// on. Nothing in a replay (its recoveries are on its tape).
  void recover();
  /// Plays the best run from its tape; false when there is no proven one.
  bool watchReplay();
  void setPaused(bool paused) { mPaused = paused; }

  /// Once per frame, between steps: starts the work beside the game when
  /// it is due and takes in what is done. Never waits.
  void update();
  /// Whether work beside the game is queued or running.
  bool isBusy() const;

  const RaceSim& getSim() const { return mSim; }
  const SessionCourse& getCourse() const { return mCourse; }
  bool isPaused() const { return mPaused; }
  bool isReplaying() const { return mReplay.has_value(); }
  /// The course's best run once proven; none before.
  const std::shared_ptr<const RaceRecord>& getBest() const { return mBest; }
  /// The records have been read and proven (or found wanting).
  bool recordsLoaded() const { return mRecordsLoaded; }
  /// The author's time, from the course or from the autopilot's run.
  std::optional<double> getAuthorTime() const { return mCourse.authorTime; }
  /// The autopilot's finished run, once driven (only when needed).
  const std::optional<AutopilotRun>& getAuthorRun() const { return mAuthorRun; }
  FinishCheck getFinishCheck() const { return mFinishCheck; }
  /// The ghost's pose at the clock's time: the best run's, or the author's
  /// until there is one; none outside a running live race.
  std::optional<GhostFrame> ghostPose() const;

private:
  /// Work beside the game hands its results back as this, run by `update`
  /// on the session's thread.
  using Result = std::function<void()>;
  void deliver(Result result);
  void startRecordsLoad();
  void startAuthorRun();
  void onFinish(const RaceFinish& finish);
  /// A finish's answer from the records worker, taken in on the session's
  /// thread.
  void takeFinishCheck(FinishCheck check, std::shared_ptr<const RaceRecord> best, const std::string& refusal);

  RaceSim& mSim;
  SessionCourse mCourse;
  /// The course as the workers replay it: a copy that outlives any of them.
  std::shared_ptr<const CourseLayout> mLayout;
  bool mPaused = false;
  bool mFreshPressOnly = false; ///< after a restart: repeats do not start the clock
  std::optional<TapePlayer> mReplay;

  unsigned mFrames = 0;
  bool mRecordsLoaded = false;
  bool mAuthorRunDue = false;
  std::shared_ptr<const RaceRecord> mBest;
  std::optional<AutopilotRun> mAuthorRun;
  FinishCheck mFinishCheck = FinishCheck::None;
  /// Finishes handed to the records worker and not yet answered.
  unsigned mPendingFinishes = 0;

  mutable std::mutex mResultsMutex;
  std::vector<Result> mResults;
  /// Touched only on the records worker once the session is built.
  std::unique_ptr<RecordsFile> mRecords;
  // Last, so they stop before anything they use goes.
  ovra::SerialWorker mRecordsWorker; ///< the records' proof, then finishes, in order
  ovra::SerialWorker mAuthorWorker;  ///< the autopilot's run
};

} // namespace tarvik
