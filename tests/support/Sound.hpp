#pragma once
// Listening to synthesised sound in a test: its level and the frequency that
// dominates it, measured from the samples alone.

#include <cmath>
#include <numbers>
#include <span>

namespace ovra::test {

inline float rms(std::span<const float> samples) {
  double sum = 0.0;
  for (const float sample : samples) {
    sum += static_cast<double>(sample) * sample;
  }
  return samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

/// The power of one frequency in the samples (the Goertzel filter).
inline double power(std::span<const float> samples, double frequency, double sampleRate) {
  const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / sampleRate);
  double previous = 0.0;
  double older = 0.0;
  for (const float sample : samples) {
    const double current = sample + coefficient * previous - older;
    older = previous;
    previous = current;
  }
  return previous * previous + older * older - coefficient * previous * older;
}

/// The strongest frequency between `low` and `high`, scanned in `step` Hz.
inline double dominantFrequency(std::span<const float> samples, double sampleRate, double low, double high,
                                double step = 1.0) {
  double best = low;
  double bestPower = -1.0;
  for (double frequency = low; frequency <= high; frequency += step) {
    const double p = power(samples, frequency, sampleRate);
    if (p > bestPower) {
      bestPower = p;
      best = frequency;
    }
  }
  return best;
}

} // namespace ovra::test
