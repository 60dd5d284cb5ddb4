/*
 * Computes each sample directly from the time since the cue began, so the only playing state is a
 * sample counter. start() resets that counter and fixes the length; mix() adds to what the buffer
 * already holds and carries the counter over, letting one cue span many buffers.
 */
#include "audio/CueVoice.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovra::audio {

namespace {
constexpr float kAttackSeconds = 0.004f;
constexpr float kOctaveGain = 0.25f;
/// A note is over once its decay has brought it below about -60 dB.
constexpr float kDecaysToSilence = 7.0f;

// B5 then E6: the classic rising fourth of a pickup.
constexpr CueNote kChime[] = {{987.77f, 0.0f, 0.08f}, {1318.51f, 0.09f, 0.22f}};
// C5 E5 G5 C6, the last one left to ring.
constexpr CueNote kFinish[] = {
    {523.25f, 0.0f, 0.12f}, {659.26f, 0.15f, 0.12f}, {783.99f, 0.30f, 0.12f}, {1046.50f, 0.45f, 0.5f}};
} // namespace

std::span<const CueNote> cueNotes(Cue cue) {
  return cue == Cue::Finish ? std::span<const CueNote>(kFinish) : std::span<const CueNote>(kChime);
}

float cueLength(Cue cue) {
  float length = 0.0f;
  for (const CueNote& note : cueNotes(cue)) {
    // The longest tail decides, not the last note's start: for the chime, 0.09 + 7 * 0.22 = 1.63
    // s, about 78240 samples at 48 kHz.
    length = std::max(length, note.start + kDecaysToSilence * note.decay);
  }
  return length;
}

void CueVoice::start(Cue cue) {
  mCue = cue;
  mActive = true;
  mSample = 0;
  mLength = static_cast<int64_t>(std::ceil(cueLength(cue) * mSampleRate));
}

void CueVoice::mix(std::span<float> out) {
  const std::span<const CueNote> notes = cueNotes(mCue);
  for (float& sample : out) {
    if (!mActive) {
      return;
    }
    const double time = static_cast<double>(mSample) / mSampleRate;
    float value = 0.0f;
    for (const CueNote& note : notes) {
      const double age = time - note.start;
      if (age < 0.0) {
        continue;
      }
      const float attack = std::min(1.0f, static_cast<float>(age) / kAttackSeconds);
      // The linear attack starts the note from zero, because a decay beginning at full amplitude
      // would click.
      const float envelope = attack * std::exp(-static_cast<float>(age) / note.decay);
      const double cycles = note.frequency * age;
      const float tone = static_cast<float>(std::sin(2.0 * std::numbers::pi * cycles) +
                                            kOctaveGain * std::sin(4.0 * std::numbers::pi * cycles));
      value += envelope * tone;
    }
    // Dividing by 1.25, the most the two partials can reach together, keeps one note within
    // kLevel. Overlapping notes can still add up to more.
    sample += kLevel * value / (1.0f + kOctaveGain);
    if (++mSample >= mLength) {
      mActive = false;
    }
  }
}

} // namespace ovra::audio
