#pragma once
// What the race sounds like: the engine following the car, a chime for each
// checkpoint and a fanfare at the finish, all muted and unmuted with M (kept
// as Mute in "imgui.ini"). Without an audio device the game plays on silent.

#include <cstdint>
#include <memory>
#include <optional>

#include <SDL3/SDL_events.h>

#include "audio/CueVoice.hpp"

namespace ovra {
struct Settings;
namespace audio {
class AudioOutput;
}
} // namespace ovra
class Checkpoints;
class Vehicle;

/// M toggles the mute: flips `settings.mute` and bumps its revision (so the
/// choice is saved) on a key-down that is not a repeat; true if it did.
bool toggleMuteOnKey(const SDL_Event& event, ovra::Settings& settings);

/// Turns the course's collected count into cues: a chime when it rises, the
/// finish when it reaches the total. A count that falls (a restarted race)
/// or stays plays nothing, and nor does the first count seen.
class CourseCues {
public:
  std::optional<ovra::audio::Cue> next(uint64_t collected, uint64_t total);

private:
  std::optional<uint64_t> mCollected;
};

class GameSound {
public:
  explicit GameSound(ovra::Settings& settings);
  ~GameSound();
  GameSound(const GameSound&) = delete;
  GameSound& operator=(const GameSound&) = delete;

  /// M, and the loss of the audio device.
  void onEvent(const SDL_Event& event);
  /// Passes the car's engine, the course's cues and the mute to the mixer.
  void update(const Vehicle* vehicle, const Checkpoints* checkpoints);

private:
  ovra::Settings& mSettings;
  std::unique_ptr<ovra::audio::AudioOutput> mOutput;
  CourseCues mCues;
  unsigned mUpdates = 0;
};
