#pragma once
// Replaying a run: a new simulation of the course stepped with the run's
// tape, the way the run was driven. What it reaches proves (or disproves) the
// run's time, and the car's poses on the way are the run's ghost.

#include <expected>
#include <optional>
#include <stop_token>
#include <string>

#include "game/race/Ghost.hpp"
#include "game/race/Race.hpp"

namespace tarvik {

struct CourseLayout;
struct RaceRecord;
class RunTape;

struct ReplayResult {
  std::optional<RaceFinish> finish; ///< the finish, when the tape reaches it
  uint64_t steps = 0;               ///< the steps stepped (up to the finish)
  uint64_t collected = 0;           ///< the checkpoints collected on the way
  double clock = 0.0;               ///< the clock after the last step, seconds
  GhostTrack ghost;                 ///< the car at every step while the clock ran
};

/// Steps a new simulation of `course` with `tape`, up to the finish or the
/// end of the tape, or until `stop` is asked for between two steps.
ReplayResult replayTape(const CourseLayout& course, const RunTape& tape, std::stop_token stop = {});

/// Whether a record's times can be true on `course` at all: as many splits
/// as checkpoints, each after the one before, the last one the time, and a
/// time above zero. The reason when they cannot.
std::optional<std::string> impossibleTimes(const RaceTimes& times, uint64_t checkpointCount);

/// Accepts a record only when its times can be true and replaying its tape
/// from the course's start reaches the finish at its time and splits (as the
/// file keeps them, to the microsecond). The ghost of the run, or where the
/// replay parts from the record. A replay stopped through `stop` proves
/// nothing: its error is kReplayStopped.
std::expected<GhostTrack, std::string> verifyRecord(const CourseLayout& course, const RaceRecord& record,
                                                    std::stop_token stop = {});

/// verifyRecord's error for a replay stopped before its end.
inline constexpr const char* kReplayStopped = "the replay was stopped";

} // namespace tarvik
