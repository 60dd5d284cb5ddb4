#pragma once
// The rules of a time trial, apart from drawing and input: the clock from the
// first key press to the last checkpoint, the clock at every checkpoint (the
// splits), the comparison with the best run, a restart, and where a car that
// is stuck or on its roof is put back on its wheels.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace tarvik {

struct Checkpoint;

/// The times of a finished run: the clock at each checkpoint in course order
/// (the last one is the finish) and the finish time.
struct RaceTimes {
  double time = 0.0;
  std::vector<double> splits;
};

/// How a split compares with the best run's at the same checkpoint.
enum class SplitTone { Ahead, Level, Behind };

/// Ahead or behind once the difference shows in hundredths; level below that.
SplitTone splitTone(double delta);
/// The difference in seconds with two decimals, signed when it shows:
/// "-1.10" ahead, "+0.42" behind, "0.00" level.
std::string splitText(double delta);
/// Green ahead, red behind, white level.
glm::vec4 splitColour(SplitTone tone);

enum class RaceState { NotStarted, Running, Finished };

/// The end of a run, reported once.
struct RaceFinish {
  RaceTimes times;
  bool newBest = false; ///< faster than the best so far, or the first finish
};

/// A split being shown: the difference against the best run at one checkpoint.
struct SplitFlash {
  uint64_t checkpoint = 0; ///< 0-based course index
  double delta = 0.0;      ///< seconds; negative is ahead
  int64_t shownAt = 0;     ///< simulated nanoseconds when it appeared
};

/// One race on a course of a given number of checkpoints. Times come in as
/// nanoseconds of the race simulation (its steps), never from a clock.
class Race {
public:
  /// How long a split stays on screen.
  static constexpr int64_t kSplitShowNanoseconds = 3'000'000'000;

  explicit Race(uint64_t checkpointCount = 0) : mCheckpointCount(checkpointCount) {}

  /// The best run to compare with; none before the first finish.
  void setBest(std::optional<RaceTimes> best) { mBest = std::move(best); }
  const std::optional<RaceTimes>& getBest() const { return mBest; }

  /// Starts the clock at `now`; only a race that has not started starts.
  void start(int64_t now);
  /// Advances a running clock to `now` and takes the clock at every
  /// checkpoint collected since the last call (`collected` is the course's
  /// collected count). When all are collected the clock stops: the finish is
  /// returned once, and a new best becomes the best. An empty course
  /// finishes at the first update after the start.
  std::optional<RaceFinish> update(int64_t now, uint64_t collected);
  /// Back to the start: not started, the clock at 0, no splits.
  void restart();

  RaceState getState() const { return mState; }
  bool isStarted() const { return mState != RaceState::NotStarted; }
  bool isFinished() const { return mState == RaceState::Finished; }
  /// Seconds on the clock as of the last update (frozen once finished).
  double getElapsedSeconds() const { return mElapsedSeconds; }
  /// Seconds on the clock at `now` while running; the shown time otherwise.
  double clockAt(int64_t now) const;
  /// This run's clock at each checkpoint collected so far.
  const std::vector<double>& getSplits() const { return mSplits; }
  /// The latest split against the best run, while it is still shown at `now`.
  std::optional<SplitFlash> visibleSplit(int64_t now) const;

private:
  uint64_t mCheckpointCount;
  std::optional<RaceTimes> mBest;
  RaceState mState = RaceState::NotStarted;
  int64_t mStartTime = 0;
  double mElapsedSeconds = 0.0;
  std::vector<double> mSplits;
  std::optional<SplitFlash> mFlash;
};

/// Where a car is put to stand on its wheels again.
struct CarPlacement {
  glm::vec3 position{0.0f}; ///< chassis centre
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

/// The chassis centre stands this far above a checkpoint's ground, so the
/// wheels drop a little onto it.
inline constexpr float kRecoveryLift = 2.0f;

/// Upright above the last collected checkpoint (`spawn` before the first),
/// turned about +Y only, with its forward (+Z) towards the next checkpoint.
/// After the last one (or when the next stands straight above) the car keeps
/// the heading of `current`, levelled.
CarPlacement recoveryPlacement(std::span<const Checkpoint> course, uint64_t collected, glm::vec3 spawn,
                               const glm::quat& current);

} // namespace tarvik
