#pragma once
// What the race sounds like: the engine following the car, a chime for each
// checkpoint and a fanfare at the finish, all muted and unmuted with M (kept
// as Mute in "imgui.ini"). Without an audio device the game plays on silent.

#include <cstdint>
#include <future>
#include <memory>
#include <optional>

#include <SDL3/SDL_events.h>

#include "audio/CueVoice.hpp"
#include "base/Settings.hpp"

namespace ovra {
namespace audio {
class AudioOutput;
}
} // namespace ovra

namespace tarvik {
class RaceSim;

/// M toggles the mute through the settings (so the choice is saved and the
/// sound follows) on a key-down that is not a repeat; true if it did.
bool toggleMuteOnKey(const SDL_Event& event, ovra::SettingsStore& settings);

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
  /// Follows the mute of `settings`, which must outlive it. The device is
  /// opened on a worker thread, so the start of the game does not wait for
  /// it.
  explicit GameSound(ovra::SettingsStore& settings);
  ~GameSound();
  GameSound(const GameSound&) = delete;
  GameSound& operator=(const GameSound&) = delete;

  /// M, and the loss of the audio device.
  void onEvent(const SDL_Event& event);
  /// Passes the car's engine and the course's cues to the mixer.
  void update(const RaceSim& race);

private:
  /// The device once its opening is done; until then the race is silent.
  void takeOpenedOutput();

  ovra::SettingsStore& mSettings;
  ovra::SettingsStore::Subscription mMuteSubscription;
  bool mStarted = false; ///< whether this started the audio subsystem (and must stop it)
  std::future<std::unique_ptr<ovra::audio::AudioOutput>> mOpening;
  std::unique_ptr<ovra::audio::AudioOutput> mOutput;
  CourseCues mCues;
  unsigned mUpdates = 0;
};

} // namespace tarvik
