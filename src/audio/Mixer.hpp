#pragma once
// Everything the game plays, mixed into one mono buffer: the engine, a few
// cue voices and a master gain that fades to silence when muted. The game
// never calls the mixer directly; it writes MixerControls, which the audio
// thread reads before each fill. Nothing here allocates or locks after
// construction.

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "audio/CueVoice.hpp"
#include "audio/EngineSynth.hpp"

namespace ovra::audio {

/// The game's side of the mixer, written on the main thread and read on the
/// audio thread. Each field is a lock-free atomic, so neither side waits.
struct MixerControls {
  std::atomic<float> engineFrequency{engineTone(0.0f, 0.0f).frequency};
  std::atomic<float> engineLevel{engineTone(0.0f, 0.0f).level};
  std::atomic<bool> muted{false};
  std::atomic<float> volume{1.0f}; ///< master level, 0 to 1
  /// Raised by one for each cue to play; the mixer starts the cue when it
  /// sees the count change.
  std::array<std::atomic<uint32_t>, kCueCount> cueRequests{};

  void setEngine(EngineTone tone);
  void play(Cue cue);
  void setMuted(bool mute) { muted.store(mute, std::memory_order_relaxed); }
  void setVolume(float level) { volume.store(level, std::memory_order_relaxed); }
};
static_assert(std::atomic<float>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free);

class Mixer {
public:
  static constexpr unsigned kVoiceCount = 4;
  /// Muting and unmuting fade over this time instead of clicking.
  static constexpr float kFadeSeconds = 0.02f;

  explicit Mixer(float sampleRate);

  /// Takes over the controls' current state: the engine's target, the mute
  /// and any cue requested since the last call.
  void follow(const MixerControls& controls);

  void setEngine(EngineTone tone) { mEngine.setTarget(tone); }
  void setMuted(bool mute) { mMuted = mute; }
  /// The master level while not muted, 0 to 1; changes fade like a mute.
  void setVolume(float level);
  /// Starts `cue` on a free voice, or on the one that has played longest.
  void play(Cue cue);

  /// Overwrites `out` with the next samples, each within [-1, 1]. Once the
  /// fade after a mute has ended the samples are exact zeros.
  void fill(std::span<float> out);

  const EngineSynth& engine() const { return mEngine; }
  float gain() const { return mGain; }

private:
  float mFadeStep; ///< gain change per sample while fading
  EngineSynth mEngine;
  std::array<CueVoice, kVoiceCount> mVoices;
  std::array<unsigned, kVoiceCount> mVoiceAge{}; ///< cues started since, to find the oldest
  std::array<uint32_t, kCueCount> mSeenRequests{};
  bool mMuted = false;
  float mVolume = 1.0f;
  float mGain = 0.0f; ///< fades in at the start, or stays silent if muted from the start
};

} // namespace ovra::audio
