/*
 * Runs a recorded tape through a new simulation and compares what it reaches with the times the
 * record claims. verifyRecord first rules out times that cannot be true, then replays the tape,
 * then checks the splits, the time and the length in turn, giving the first mismatch as its error.
 * On success it hands on the car's poses gathered during the replay.
 */
#include "game/race/Replay.hpp"

#include <cmath>

#include <fmt/format.h>

#include "game/course/CourseLayout.hpp"
#include "game/race/RaceSim.hpp"
#include "game/race/Records.hpp"
#include "game/race/RunTape.hpp"
#include "game/race/TapePlayer.hpp"

namespace tarvik {

namespace {
/// Times are kept to the microsecond: equal to that, they are the same time.
constexpr double kTimeTolerance = 0.5e-6;

// Writing six decimals moves a time by at most half a microsecond: 12.3456784 is kept as
// 12.345678, 0.4 microseconds away, and still counts as the same.
bool sameTime(double a, double b) { return std::abs(a - b) <= kTimeTolerance; }
} // namespace

ReplayResult replayTape(const CourseLayout& course, const RunTape& tape, std::stop_token stop) {
  RaceSim sim(course, kBesideGameWorkers);
  TapePlayer player(tape);
  ReplayResult result;
  while (!player.done() && !result.finish && !stop.stop_requested()) {
    result.finish = player.step(sim).finish;
    // Asked after the step, so the ghost begins with the pose at the end of the first step that
    // leaves the clock started.
    if (sim.getRace().isStarted()) {
      result.ghost.add(sim.pose());
    }
  }
  result.steps = player.played();
  result.collected = sim.getCollectedCount();
  result.clock = sim.getRace().getElapsedSeconds();
  return result;
}

std::optional<std::string> impossibleTimes(const RaceTimes& times, uint64_t checkpointCount) {
  // Negated so that NaN is refused too.
  if (!(times.time > 0.0)) {
    return fmt::format("its time {:.6f} s is not above zero", times.time);
  }
  if (times.splits.size() != checkpointCount) {
    return fmt::format("it has {} splits for a course of {} checkpoints", times.splits.size(), checkpointCount);
  }
  for (size_t i = 1; i < times.splits.size(); ++i) {
    if (!(times.splits[i] > times.splits[i - 1])) {
      return fmt::format("split {} ({:.6f} s) does not come after split {} ({:.6f} s)", i + 1, times.splits[i], i,
                         times.splits[i - 1]);
    }
  }
  if (!times.splits.empty() && !sameTime(times.splits.back(), times.time)) {
    return fmt::format("its last split {:.6f} s is not its time {:.6f} s", times.splits.back(), times.time);
  }
  return std::nullopt;
}

std::expected<GhostTrack, std::string> verifyRecord(const CourseLayout& course, const RaceRecord& record,
                                                    std::stop_token stop) {
  if (const auto impossible = impossibleTimes(record.times, course.checkpoints.size())) {
    return std::unexpected(fmt::format("refused: {}", *impossible));
  }
  ReplayResult replay = replayTape(course, record.tape, stop);
  // Comes before the finish is judged: a replay cut short may have no finish and would otherwise
  // look like a disproof.
  if (stop.stop_requested()) {
    return std::unexpected(kReplayStopped);
  }
  if (!replay.finish) {
    return std::unexpected(fmt::format("the replay does not finish: its {} steps collect {} of {} checkpoints",
                                       replay.steps, replay.collected, course.checkpoints.size()));
  }
  const RaceTimes& replayed = replay.finish->times;
  // impossibleTimes has made sure that the record has one split per checkpoint, which the indexing
  // relies on.
  for (size_t i = 0; i < replayed.splits.size(); ++i) {
    if (!sameTime(replayed.splits[i], record.times.splits[i])) {
      return std::unexpected(fmt::format("the replay reaches checkpoint {} at {:.6f} s, the record says {:.6f} s",
                                         i + 1, replayed.splits[i], record.times.splits[i]));
    }
  }
  if (!sameTime(replayed.time, record.times.time)) {
    return std::unexpected(
        fmt::format("the replay finishes at {:.6f} s, the record says {:.6f} s", replayed.time, record.times.time));
  }
  // The replay ends at its first finish, so a tape with steps beyond it is refused, say one of
  // 3700 steps that finishes at 3600.
  if (replay.steps != record.tape.steps()) {
    return std::unexpected(fmt::format("the replay finishes after {} steps, the tape runs to {}", replay.steps,
                                       record.tape.steps()));
  }
  return std::move(replay.ghost);
}

} // namespace tarvik
