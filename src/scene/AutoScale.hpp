#pragma once
// The Auto quality's controller: fed the real duration of each frame, it picks
// the 3D passes' resolution scale that holds about 30 frames a second.
//
// A picture that changes its sharpness every moment is worse than a steady
// one, so it moves slowly and only when it is sure. It looks at whole windows
// of frames (3 s) and decides once per window; it leaves out the frames of a
// settling time after a start, a resize, a course load and its own changes,
// whose slow frames have other causes (pipelines compiled at first use,
// targets rebuilt). It goes down as soon as a window runs under 30 frames a
// second, but up only with clear headroom (40 or more), in fixed steps; and a
// scale it had to leave going down is not tried again for a while, so a
// machine that can just not hold a step does not pump between two scales.

#include <optional>

#include "scene/RenderQuality.hpp"

namespace ovra {

struct AutoScaleTuning {
  float minScale = kFastResolutionScale;
  float maxScale = 1.0f;
  float raiseStep = 0.05f;
  float lowerStep = 0.1f;
  float window = 3.0f;         ///< seconds of frames each decision looks at
  float settle = 1.5f;         ///< seconds of frames left out before a window starts
  float lowerBelowFps = 30.0f; ///< a window's rate under which the scale goes down
  float raiseFromFps = 40.0f;  ///< a window's rate from which it may go up
  float retryAfter = 30.0f;    ///< seconds before a scale left going down is tried again
};

class AutoScale {
public:
  explicit AutoScale(float start, const AutoScaleTuning& tuning = {});

  /// Starts over at `scale` (kept within the bounds), forgetting what it saw.
  void restart(float scale);
  /// Leaves out the next settling time's frames and starts a new window
  /// (the window was resized, a course was loaded).
  void settle();
  /// Adds one frame's duration. Returns the new scale when the window this
  /// frame completed called for a change.
  std::optional<float> addFrame(float seconds);

  float getScale() const { return mScale; }
  const AutoScaleTuning& getTuning() const { return mTuning; }

private:
  std::optional<float> decide(float fps);

  AutoScaleTuning mTuning;
  float mScale = 1.0f;
  float mSettleLeft = 0.0f;   ///< seconds of frames still to leave out
  float mWindowSeconds = 0.0f;
  int mWindowFrames = 0;
  float mClock = 0.0f;        ///< seconds of frames seen since the start
  std::optional<float> mBarredFrom; ///< the scale left going down, and all above it
  float mBarredUntil = 0.0f;
};

} // namespace ovra
