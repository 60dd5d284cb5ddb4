#include "audio/EngineSynth.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovra::audio {

namespace {
constexpr float kIdleFrequency = 48.0f;     ///< Hz, standing still
constexpr float kFrequencyPerSpin = 4.5f;   ///< Hz per rad/s of wheel spin
constexpr float kThrottleFrequency = 12.0f; ///< Hz added at full throttle
constexpr float kMaxSpin = 40.0f;           ///< rad/s; faster (downhill) sounds the same
constexpr float kIdleLevel = 0.12f;
constexpr float kThrottleLevel = 0.2f;
constexpr float kSpinLevel = 0.1f;

// The firing tone and its overtones, plus a half-order rumble that makes the
// buzz sound like pistons rather than a pure hum. The fundamental stays the
// strongest partial, so the pitch heard is the firing frequency.
struct Partial {
  double order;
  float gain;
};
constexpr Partial kPartials[] = {{1.0, 1.0f}, {2.0, 0.45f}, {3.0, 0.25f}, {0.5, 0.2f}};
constexpr float kPartialSum = 1.9f; ///< the gains' sum, so the peak stays at `level`
} // namespace

EngineTone engineTone(float wheelSpin, float throttle) {
  const float spin = std::min(std::abs(wheelSpin), kMaxSpin);
  const float push = std::clamp(throttle, 0.0f, 1.0f);
  return {.frequency = kIdleFrequency + kFrequencyPerSpin * spin + kThrottleFrequency * push,
          .level = kIdleLevel + kThrottleLevel * push + kSpinLevel * spin / kMaxSpin};
}

EngineSynth::EngineSynth(float sampleRate)
    : mSampleRate(sampleRate), mGlide(1.0f - std::exp(-1.0f / (kGlideSeconds * sampleRate))),
      mTarget(engineTone(0.0f, 0.0f)), mCurrent(mTarget) {}

void EngineSynth::mix(std::span<float> out) {
  for (float& sample : out) {
    mCurrent.frequency += (mTarget.frequency - mCurrent.frequency) * mGlide;
    mCurrent.level += (mTarget.level - mCurrent.level) * mGlide;
    // The half-order partial repeats every two cycles of the fundamental.
    mPhase += mCurrent.frequency / mSampleRate;
    if (mPhase >= 2.0) {
      mPhase -= 2.0;
    }
    float value = 0.0f;
    for (const Partial& partial : kPartials) {
      value += partial.gain * static_cast<float>(std::sin(2.0 * std::numbers::pi * partial.order * mPhase));
    }
    sample += mCurrent.level * value / kPartialSum;
  }
}

} // namespace ovra::audio
