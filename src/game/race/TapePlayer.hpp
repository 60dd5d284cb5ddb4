#pragma once
// Plays a run's tape into a race simulation one step at a time, the way the
// run was driven: the recoveries before their stretches, the clock's start at
// its step. Replays that prove a time and replays the player watches step
// the same way.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "game/race/RaceSim.hpp"
#include "game/race/RunTape.hpp"

namespace tarvik {

class TapePlayer {
public:
  explicit TapePlayer(RunTape tape) : mTape(std::move(tape)) {}

  /// Every step of the tape has been played.
  bool done() const { return mStretch >= mTape.stretches().size(); }
  /// Steps `sim` with the tape's next step; nothing once done.
  StepEvents step(RaceSim& sim);
  /// Steps played so far.
  uint64_t played() const { return mStep; }
  const RunTape& tape() const { return mTape; }

private:
  RunTape mTape;
  std::size_t mStretch = 0;
  uint32_t mInStretch = 0; ///< steps played of the current stretch
  uint64_t mStep = 0;
};

} // namespace tarvik
