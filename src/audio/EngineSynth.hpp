#pragma once
// The car's engine as a tone: a low buzz whose pitch follows the driven
// wheels and whose loudness follows the throttle. Pure arithmetic over a
// sample buffer, so it can be listened to in a test without a device.

#include <span>

namespace ovra::audio {

/// What the engine sounds like at one moment.
struct EngineTone {
  float frequency = 0.0f; ///< of the firing tone, Hz
  float level = 0.0f;     ///< amplitude of the whole tone, 0 to 1
};

/// The tone for the driven wheels' mean spin (rad/s, either direction) and the
/// throttle (0 to 1). At rest the engine idles low and quietly; spin raises
/// the pitch, and the throttle raises both the pitch a little (the engine
/// revs against the load) and the loudness.
EngineTone engineTone(float wheelSpin, float throttle);

class EngineSynth {
public:
  /// Pitch and level glide towards a new target over about this time, so
  /// that a frame-rate change of the target does not click.
  static constexpr float kGlideSeconds = 0.08f;

  explicit EngineSynth(float sampleRate);

  void setTarget(EngineTone tone) { mTarget = tone; }
  /// The tone the synthesiser has glided to so far.
  EngineTone current() const { return mCurrent; }

  /// Adds the next `out.size()` samples of the engine to `out`.
  void mix(std::span<float> out);

private:
  float mSampleRate;
  float mGlide; ///< per-sample share of the way to the target
  EngineTone mTarget;
  EngineTone mCurrent;
  double mPhase = 0.0; ///< of the firing tone, in cycles, kept in [0, 2)
};

} // namespace ovra::audio
