/*
 * Plays the mixer's sound through SDL's default playback device. open() starts the audio subsystem
 * and opens a stream on the device; after resume(), SDL calls feed() whenever the stream wants
 * data, and feed() has the mixer produce it in chunks. Failing to get a device is logged and gives
 * null rather than ending the program, so the caller must be ready to run without sound.
 */
#include "audio/AudioOutput.hpp"

#include <string>

#include <SDL3/SDL_init.h>
#include <fmt/format.h>

#include "base/Log.hpp"

namespace ovra::audio {

std::unique_ptr<AudioOutput> AudioOutput::open() {
  if (!startSubsystem()) {
    return nullptr;
  }
  auto output = openDevice();
  if (!output) {
    stopSubsystem();
  }
  return output;
}

bool AudioOutput::startSubsystem() {
  // Counted by SDL: the window may have started the subsystem already, and a
  // test may run without a window.
  if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) {
    spdlog::warn("No audio device ({}); playing without sound.", SDL_GetError());
    return false;
  }
  return true;
}

void AudioOutput::stopSubsystem() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

std::unique_ptr<AudioOutput> AudioOutput::openDevice() {
  std::unique_ptr<AudioOutput> output(new AudioOutput());
  const SDL_AudioSpec spec{.format = SDL_AUDIO_F32, .channels = 1, .freq = kSampleRate};
  // The device opens paused, so feed() is not called before resume(). SDL keeps the raw pointer as
  // userdata; handing the unique_ptr on leaves the object at the same address.
  output->mStream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, &AudioOutput::feed,
                                              output.get());
  if (output->mStream == nullptr) {
    spdlog::warn("No audio device ({}); playing without sound.", SDL_GetError());
    return nullptr;
  }
  output->mDevice = SDL_GetAudioStreamDevice(output->mStream);
  SDL_AudioSpec& device = output->mDeviceFormat;
  // The device may run at another rate or channel count than `spec`; SDL's stream converts between
  // them.
  SDL_GetAudioDeviceFormat(output->mDevice, &device, nullptr);
  const std::string layout = device.channels == 1   ? "mono"
                             : device.channels == 2 ? "stereo"
                                                    : fmt::format("{} channels", device.channels);
  spdlog::info("Audio output: {} driver, {} Hz, {}", SDL_GetCurrentAudioDriver(), device.freq, layout);
  return output;
}

AudioOutput::~AudioOutput() {
  // Destroying the stream closes its device and waits for a running
  // callback to return, so the mixer is not in use after this.
  SDL_DestroyAudioStream(mStream);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::resume() { SDL_ResumeAudioStreamDevice(mStream); }

bool AudioOutput::isLostBy(const SDL_Event& event) const {
  // The type is tested first because adevice is one member of the event's union and holds meaning
  // just for audio device events.
  return event.type == SDL_EVENT_AUDIO_DEVICE_REMOVED && !event.adevice.recording && event.adevice.which == mDevice;
}

void SDLCALL AudioOutput::feed(void* userdata, SDL_AudioStream* stream, int additionalBytes, int /*totalBytes*/) {
  auto& output = *static_cast<AudioOutput*>(userdata);
  output.mMixer.follow(output.mControls);
  // One channel of floats makes a sample 4 bytes: a request of 4096 bytes is 1024 samples. A
  // request of 0 skips the loop.
  int samples = additionalBytes / static_cast<int>(sizeof(float));
  while (samples > 0) {
    const auto count = static_cast<size_t>(std::min<int>(samples, kChunkSamples));
    const std::span<float> chunk(output.mChunk.data(), count);
    output.mMixer.fill(chunk);
    // SDL copies the data into the stream, so the next turn can overwrite the same chunk.
    SDL_PutAudioStreamData(stream, chunk.data(), static_cast<int>(chunk.size_bytes()));
    samples -= static_cast<int>(count);
  }
}

} // namespace ovra::audio
