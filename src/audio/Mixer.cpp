/*
 * Carries the game's wishes to the audio thread as latest values and counters, then renders them.
 * follow() copies the controls into the mixer's plain, unsynchronised members, and fill() sums the
 * engine and the active voices before applying the gain, so both belong on one thread, follow()
 * first.
 */
#include "audio/Mixer.hpp"

#include <algorithm>

namespace ovra::audio {

// The two stores are separate, so a reader may pair a new frequency with an old level; the
// engine's glide smooths over that.
void MixerControls::setEngine(EngineTone tone) {
  engineFrequency.store(tone.frequency, std::memory_order_relaxed);
  engineLevel.store(tone.level, std::memory_order_relaxed);
}

void MixerControls::play(Cue cue) { cueRequests[static_cast<unsigned>(cue)].fetch_add(1, std::memory_order_relaxed); }

Mixer::Mixer(float sampleRate)
    : mFadeStep(1.0f / (kFadeSeconds * sampleRate)), mEngine(sampleRate),
      mVoices{CueVoice(sampleRate), CueVoice(sampleRate), CueVoice(sampleRate), CueVoice(sampleRate)} {}

void Mixer::follow(const MixerControls& controls) {
  mEngine.setTarget({.frequency = controls.engineFrequency.load(std::memory_order_relaxed),
                     .level = controls.engineLevel.load(std::memory_order_relaxed)});
  // Must come before the cue loop, since play() tests mMuted. A cue refused there is still marked
  // as seen, so unmuting does not release it.
  mMuted = controls.muted.load(std::memory_order_relaxed);
  setVolume(controls.volume.load(std::memory_order_relaxed));
  for (unsigned i = 0; i < kCueCount; ++i) {
    const uint32_t requests = controls.cueRequests[i].load(std::memory_order_relaxed);
    // Several requests between two fills would only stack the same sound on
    // itself: one is played.
    if (requests != mSeenRequests[i]) {
      mSeenRequests[i] = requests;
      play(static_cast<Cue>(i));
    }
  }
}

void Mixer::setVolume(float level) { mVolume = std::clamp(level, 0.0f, 1.0f); }

void Mixer::play(Cue cue) {
  // A cue asked for while muted is not heard later either.
  if (mMuted) {
    return;
  }
  unsigned chosen = 0;
  for (unsigned i = 0; i < kVoiceCount; ++i) {
    if (!mVoices[i].isActive()) {
      chosen = i;
      break;
    }
    // Ages count cues started since, so the largest belongs to the voice started longest ago; a
    // free voice ends the search first.
    if (mVoiceAge[i] > mVoiceAge[chosen]) {
      chosen = i;
    }
  }
  for (unsigned& age : mVoiceAge) {
    ++age;
  }
  mVoiceAge[chosen] = 0;
  mVoices[chosen].start(cue);
}

void Mixer::fill(std::span<float> out) {
  std::fill(out.begin(), out.end(), 0.0f);
  if (mMuted && mGain <= 0.0f) {
    // Silent: nothing to synthesise, and no cue is left to finish later.
    for (CueVoice& voice : mVoices) {
      voice.stop();
    }
    return;
  }
  mEngine.mix(out);
  for (CueVoice& voice : mVoices) {
    if (voice.isActive()) {
      voice.mix(out);
    }
  }
  const float target = mMuted ? 0.0f : mVolume;
  for (float& sample : out) {
    // At 48 kHz the step is 1/960. The min and max stop exactly on the target, which lets the
    // silent branch above see a gain of zero.
    mGain = mGain < target ? std::min(target, mGain + mFadeStep) : std::max(target, mGain - mFadeStep);
    sample = std::clamp(sample * mGain, -1.0f, 1.0f);
  }
}

} // namespace ovra::audio
