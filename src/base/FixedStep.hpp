#pragma once
// Frame timing: the frame time is clamped, then spent in fixed simulation
// steps of 1/60 s; what is left below one step carries over. A loop with no
// surface to draw on waits a little longer each time before trying again.

namespace ovra {

inline constexpr float kFixedStep = 1.0f / 60.0f;
inline constexpr float kMaxFrameTime = 0.1f;

/// The frame time the variable update sees: at most 0.1 s, never negative.
float clampFrameTime(float dt);

/// How long the loop waits (at most; an event ends the wait) before trying
/// again after `skipped` frames in a row had nothing to draw on: at once
/// after the first (the swapchain has just been rebuilt), then 5 ms doubling
/// to 50 ms, so a surface that takes its time does not keep a core busy.
int skippedFrameWaitMs(int skipped);

class FixedStepAccumulator {
public:
  /// Adds a clamped frame time and returns how many fixed steps to run now.
  int advance(float clampedDt);
  float remainder() const { return mAccumulator; }

private:
  float mAccumulator = 0.0f;
};

} // namespace ovra
