#include "scene/AutoScale.hpp"

#include <algorithm>
#include <cmath>

namespace ovra {

namespace {
// Scales are kept to hundredths, so repeated steps land on the same values
// and the log's two decimals say exactly what is drawn.
float hundredths(float value) { return std::round(value * 100.0f) / 100.0f; }
} // namespace

AutoScale::AutoScale(float start, const AutoScaleTuning& tuning) : mTuning(tuning) { restart(start); }

void AutoScale::restart(float scale) {
  mScale = hundredths(std::clamp(scale, mTuning.minScale, mTuning.maxScale));
  mClock = 0.0f;
  mBarredFrom.reset();
  mBarredUntil = 0.0f;
  settle();
}

void AutoScale::settle() {
  mSettleLeft = mTuning.settle;
  mWindowSeconds = 0.0f;
  mWindowFrames = 0;
}

std::optional<float> AutoScale::addFrame(float seconds) {
  if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
    return std::nullopt;
  }
  mClock += seconds;
  if (mSettleLeft > 0.0f) {
    mSettleLeft -= seconds;
    return std::nullopt;
  }
  mWindowSeconds += seconds;
  ++mWindowFrames;
  if (mWindowSeconds < mTuning.window) {
    return std::nullopt;
  }
  const float fps = static_cast<float>(mWindowFrames) / mWindowSeconds;
  mWindowSeconds = 0.0f;
  mWindowFrames = 0;
  const auto changed = decide(fps);
  if (changed) {
    // The rebuilt targets make the next frame slow, and the new scale's own
    // rate shows only after it.
    settle();
  }
  return changed;
}

std::optional<float> AutoScale::decide(float fps) {
  float next = mScale;
  if (fps < mTuning.lowerBelowFps) {
    next = hundredths(std::max(mScale - mTuning.lowerStep, mTuning.minScale));
    if (next < mScale) {
      mBarredFrom = mScale;
      mBarredUntil = mClock + mTuning.retryAfter;
    }
  } else if (fps >= mTuning.raiseFromFps) {
    next = hundredths(std::min(mScale + mTuning.raiseStep, mTuning.maxScale));
    const bool barred = mBarredFrom && mClock < mBarredUntil && next >= *mBarredFrom;
    if (barred) {
      next = mScale;
    }
  }
  if (next == mScale) {
    return std::nullopt;
  }
  mScale = next;
  return mScale;
}

} // namespace ovra
