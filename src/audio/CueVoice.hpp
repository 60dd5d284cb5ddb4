#pragma once
// Short one-shot sounds of the race: a bright two-note chime for a collected
// checkpoint and a rising four-note fanfare at the finish. Each is a fixed
// list of bell-like notes, synthesised into a buffer without a device.

#include <cstdint>
#include <span>

namespace ovra::audio {

enum class Cue : uint8_t { Chime, Finish };
inline constexpr unsigned kCueCount = 2;

/// One note of a cue: a sine with a soft octave partial, a short attack and
/// an exponential decay.
struct CueNote {
  float frequency; ///< Hz
  float start;     ///< seconds after the cue starts
  float decay;     ///< seconds for the note to fall to 1/e
};

/// The notes of a cue, in start order.
std::span<const CueNote> cueNotes(Cue cue);
/// How long a cue sounds, in seconds, until its last note has died away.
float cueLength(Cue cue);

/// Plays one cue at a time.
class CueVoice {
public:
  static constexpr float kLevel = 0.3f; ///< peak amplitude of a note

  explicit CueVoice(float sampleRate) : mSampleRate(sampleRate) {}

  /// Starts `cue` from its beginning, cutting off whatever played before.
  void start(Cue cue);
  void stop() { mActive = false; }
  bool isActive() const { return mActive; }

  /// Adds the next `out.size()` samples of the cue to `out`; the voice falls
  /// silent by itself at the cue's end.
  void mix(std::span<float> out);

private:
  float mSampleRate;
  Cue mCue = Cue::Chime;
  bool mActive = false;
  int64_t mSample = 0; ///< position in the cue
  int64_t mLength = 0; ///< in samples
};

} // namespace ovra::audio
