#pragma once
// A run as its inputs: what the race simulation received at every step from
// the course's start (or the last restart), the step at which the clock
// started, and the recoveries. Stepping a new simulation of the same course
// with the same tape gives the same run, bit for bit, so a tape is both the
// proof of a time and the ghost of a run. Steps of equal input are kept as
// one stretch: a run driven with the keys takes a few hundred of them.

#include <cstdint>
#include <vector>

#include "game/race/DriveInput.hpp"

namespace tarvik {

/// Steps of the input grid per full lock and per full throttle: what the
/// simulation receives is rounded to it, so a tape holds it exactly as small
/// whole numbers.
inline constexpr int kInputGrid = 256;

/// A drive input on the tape's grid: steering and spin in grid steps.
struct TapeInput {
  int16_t steer = 0;
  int16_t spin = 0;
  bool operator==(const TapeInput&) const = default;
};

/// The grid step nearest to `input`, within full lock and full throttle.
TapeInput toTape(const DriveInput& input);
/// What a grid input asks of the car.
DriveInput fromTape(const TapeInput& input);

/// A stretch of steps with one input; a recovery comes before its first step.
struct TapeStretch {
  uint32_t steps = 0;
  TapeInput input;
  bool recover = false;
  bool operator==(const TapeStretch&) const = default;
};

class RunTape {
public:
  /// Longer runs are not taped: the clock shows at most 99:59:99.
  static constexpr uint64_t kMaxSteps = 100ull * 60 * 60;

  /// A step with this input; `recover` when the car was put back on its
  /// wheels just before it. Ignored once the tape is full.
  void add(const TapeInput& input, bool recover);
  /// The clock started before step `steps()`.
  void markStart() { mStart = mSteps; }
  void clear() { *this = RunTape{}; }

  uint64_t steps() const { return mSteps; }
  /// Steps before the clock's start; none while it has not started.
  uint64_t start() const { return mStart; }
  bool started() const { return mStart != kNotStarted; }
  bool full() const { return mSteps >= kMaxSteps; }
  const std::vector<TapeStretch>& stretches() const { return mStretches; }

  /// Rebuilds a tape from its parts (as read from a file); false when they
  /// do not make one (a stretch of no steps, too many steps, a start past
  /// the end).
  bool assign(std::vector<TapeStretch> stretches, uint64_t start);

private:
  static constexpr uint64_t kNotStarted = ~0ull;
  std::vector<TapeStretch> mStretches;
  uint64_t mSteps = 0;
  uint64_t mStart = kNotStarted;
};

} // namespace tarvik
