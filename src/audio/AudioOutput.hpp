#pragma once
// The mixer on the default playback device through an SDL3 audio stream.
// SDL's audio thread pulls samples through a callback that fills a buffer
// owned here; the game only writes the mixer's atomic controls, so a slow
// frame never holds up the sound, and the sound never holds up a frame.

#include <array>
#include <memory>

#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_events.h>

#include "audio/Mixer.hpp"

namespace ovra::audio {

class AudioOutput {
public:
  static constexpr int kSampleRate = 48000;
  /// Samples mixed per pass of the callback; a larger request takes several.
  static constexpr unsigned kChunkSamples = 512;

  /// Opens the default playback device, paused. Without one (no audio
  /// subsystem, no device, or it refuses the stream) it logs a warning and
  /// returns null: the game then plays on silently.
  static std::unique_ptr<AudioOutput> open();

  // open() in parts, so that the device can be opened on another thread
  // (finding a sound server or reading ALSA's configuration takes a while):
  // SDL's audio subsystem is started and stopped on the main thread, as SDL
  // asks, and only the device is opened elsewhere.
  /// Starts the audio subsystem (counted by SDL); false, with the warning,
  /// when it cannot.
  static bool startSubsystem();
  /// Opens the device on a started subsystem, on any thread. Null, with the
  /// warning, when there is none; the subsystem must then be stopped.
  static std::unique_ptr<AudioOutput> openDevice();
  /// Stops what startSubsystem started, when openDevice gave nothing.
  static void stopSubsystem();
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  /// Starts the device pulling samples.
  void resume();
  MixerControls& controls() { return mControls; }
  /// What the device plays: SDL may choose other channels than the mixer's
  /// one, and the stream converts.
  const SDL_AudioSpec& deviceFormat() const { return mDeviceFormat; }

  /// Whether `event` reports that this output's device has gone away.
  bool isLostBy(const SDL_Event& event) const;

private:
  AudioOutput() = default;
  static void SDLCALL feed(void* userdata, SDL_AudioStream* stream, int additionalBytes, int totalBytes);

  SDL_AudioStream* mStream = nullptr;
  SDL_AudioDeviceID mDevice = 0;
  SDL_AudioSpec mDeviceFormat{};
  MixerControls mControls;
  // The audio thread's alone once the stream runs.
  Mixer mMixer{static_cast<float>(kSampleRate)};
  std::array<float, kChunkSamples> mChunk{};
};

} // namespace ovra::audio
