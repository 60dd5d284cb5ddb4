#pragma once
// Frame timing: the frame time is clamped, then spent in fixed simulation
// steps of 1/60 s; what is left below one step carries over.

namespace ovra {

inline constexpr float kFixedStep = 1.0f / 60.0f;
inline constexpr float kMaxFrameTime = 0.1f;

/// The frame time the variable update sees: at most 0.1 s, never negative.
float clampFrameTime(float dt);

class FixedStepAccumulator {
public:
  /// Adds a clamped frame time and returns how many fixed steps to run now.
  int advance(float clampedDt);
  float remainder() const { return mAccumulator; }

private:
  float mAccumulator = 0.0f;
};

} // namespace ovra
