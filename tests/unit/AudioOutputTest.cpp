/*
 * Opens the real audio output through SDL and checks what comes out, once with a driver name SDL
 * does not know and once with the disk driver. Hints choose the driver and format, so they have to
 * be set before the output is opened. The second case lets the device run paused, then resumed,
 * and measures the recorded samples for silence, level and pitch.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include <SDL3/SDL_hints.h>

#include "../support/LogCapture.hpp"
#include "../support/Sound.hpp"
#include "../support/TempDir.hpp"
#include "audio/AudioOutput.hpp"

using ovra::audio::AudioOutput;

namespace {

/// Sets an SDL hint for the scope of a test.
class Hint {
public:
  Hint(const char* name, const std::string& value) : mName(name) { SDL_SetHint(name, value.c_str()); }
  // Goes back to SDL's default or the environment's value, not to a value set earlier, so hints of
  // the same name don't nest.
  ~Hint() { SDL_ResetHint(mName); }

private:
  // Kept as a pointer, not a copy: the name must outlive the object, as SDL's literals do.
  const char* mName;
};

TEST(AudioOutput, WithoutADeviceWarnsAndGivesNoOutput) {
  const Hint driver(SDL_HINT_AUDIO_DRIVER, "no-such-driver");
  ovra::test::LogCapture log;
  EXPECT_EQ(AudioOutput::open(), nullptr);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, spdlog::level::warn);
  EXPECT_TRUE(lines[0].text.starts_with("No audio device (")) << lines[0].text;
}

// SDL's disk driver plays into a file in real time: what a player would hear.
TEST(AudioOutput, PlaysTheMixerOnTheDevice) {
  // Declared first so it is destroyed last, after the output, even when an assertion returns
  // early.
  ovra::test::TempDir dir;
  const std::filesystem::path file = dir.path() / "out.raw";
  const Hint driver(SDL_HINT_AUDIO_DRIVER, "disk");
  const Hint output(SDL_HINT_AUDIO_DISK_OUTPUT_FILE, file.string());
  const Hint format(SDL_HINT_AUDIO_FORMAT, "F32");
  const Hint mono(SDL_HINT_AUDIO_CHANNELS, "1");
  const Hint frequency(SDL_HINT_AUDIO_FREQUENCY, std::to_string(AudioOutput::kSampleRate));
  ovra::test::LogCapture log;
  std::unique_ptr<AudioOutput> audio = AudioOutput::open();
  ASSERT_NE(audio, nullptr);
  // SDL picks the device's channels itself; the stream converts to them.
  const SDL_AudioSpec device = audio->deviceFormat();
  // The file is read back as raw floats at this rate, so the measurements mean nothing otherwise.
  ASSERT_EQ(device.format, SDL_AUDIO_F32);
  ASSERT_EQ(device.freq, AudioOutput::kSampleRate);
  const auto channels = static_cast<size_t>(device.channels);
  EXPECT_EQ(log.count(spdlog::level::info,
                      channels == 1 ? "Audio output: disk driver, 48000 Hz, mono"
                                    : "Audio output: disk driver, 48000 Hz, stereo"),
            1u);
  // Paused, the device plays silence.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Bytes to frames: 115200 bytes of stereo are 14400 frames, or 0.3 s. Taken before resuming, so
  // the frames counted are silent ones.
  const auto resumedAt = std::filesystem::file_size(file) / sizeof(float) / channels;

  audio->controls().setEngine(ovra::audio::engineTone(0.0f, 0.0f));
  audio->resume();
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  audio.reset();

  std::ifstream in(file, std::ios::binary);
  std::vector<float> interleaved(std::filesystem::file_size(file) / sizeof(float));
  in.read(reinterpret_cast<char*>(interleaved.data()),
          static_cast<std::streamsize>(interleaved.size() * sizeof(float)));
  std::vector<float> all; // the first channel; the mono mix is the same on every one
  for (size_t i = 0; i < interleaved.size(); i += channels) {
    all.push_back(interleaved[i]);
  }
  EXPECT_EQ(ovra::test::rms(std::span(all).first(resumedAt)), 0.0f);
  ASSERT_GT(all.size(), resumedAt + 9600u) << "at least 0.2 s played";
  const std::span<const float> samples = std::span(all).subspan(resumedAt);
  EXPECT_GT(ovra::test::rms(samples), 0.02f);
  // The scan moves in 1 Hz steps, so the tolerance must cover that rounding.
  EXPECT_NEAR(ovra::test::dominantFrequency(samples, AudioOutput::kSampleRate, 20.0, 500.0),
              ovra::audio::engineTone(0.0f, 0.0f).frequency, 2.0);
}

} // namespace
