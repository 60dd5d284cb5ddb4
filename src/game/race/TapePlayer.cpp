/*
 * Applies whatever falls due before a step, a recovery at a stretch's beginning and the clock's
 * start, then advances the simulation and moves the cursor on.
 */
#include "game/race/TapePlayer.hpp"

namespace tarvik {

StepEvents TapePlayer::step(RaceSim& sim) {
  if (done()) {
    return {};
  }
  const TapeStretch& stretch = mTape.stretches()[mStretch];
  if (mInStretch == 0 && stretch.recover) {
    sim.recover();
  }
  if (mTape.started() && mStep == mTape.start()) {
    sim.startClock();
  }
  StepEvents events = sim.step(fromTape(stretch.input));
  ++mStep;
  if (++mInStretch >= stretch.steps) {
    mInStretch = 0;
    ++mStretch;
  }
  return events;
}

} // namespace tarvik
