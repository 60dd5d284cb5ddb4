#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "../support/Sound.hpp"
#include "audio/Mixer.hpp"

using namespace ovra::audio;
using ovra::test::dominantFrequency;
using ovra::test::rms;

// Counts the allocations of this thread while a test asks for it, to show
// that filling the device's buffer never allocates. AddressSanitizer brings
// its own allocation operators, which do not pair with a replacement, so the
// sanitizer build counts nothing and leaves the check to the regular build.
namespace {
thread_local bool tCounting = false;
thread_local int tAllocations = 0;
} // namespace

#ifndef __SANITIZE_ADDRESS__
void* operator new(std::size_t size) {
  if (tCounting) {
    ++tAllocations;
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}
// The replacement pair allocates with malloc and frees with free; GCC cannot
// see that the two belong together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop
#endif

namespace {

constexpr float kRate = 48000.0f;

std::vector<float> render(Mixer& mixer, float seconds) {
  std::vector<float> samples(static_cast<size_t>(seconds * kRate));
  // In device-sized pieces, as the output does.
  for (size_t at = 0; at < samples.size(); at += 480) {
    mixer.fill(std::span(samples).subspan(at, std::min<size_t>(480, samples.size() - at)));
  }
  return samples;
}

struct Heard {
  float level;
  double frequency;
};

Heard listen(EngineTone tone) {
  Mixer mixer(kRate);
  mixer.setEngine(tone);
  render(mixer, 0.5f); // past the glide
  const std::vector<float> samples = render(mixer, 1.0f);
  return {rms(samples), dominantFrequency(samples, kRate, 20.0, 500.0)};
}

TEST(EngineTone, RisesWithWheelSpinAndThrottle) {
  const EngineTone rest = engineTone(0.0f, 0.0f);
  const EngineTone rolling = engineTone(15.0f, 0.0f);
  const EngineTone pushing = engineTone(15.0f, 1.0f);
  const EngineTone flatOut = engineTone(31.4f, 1.0f);
  EXPECT_LT(rest.frequency, rolling.frequency);
  EXPECT_LT(rolling.frequency, pushing.frequency);
  EXPECT_LT(pushing.frequency, flatOut.frequency);
  EXPECT_LT(rest.level, rolling.level);
  EXPECT_LT(rolling.level, pushing.level);
  EXPECT_LT(pushing.level, flatOut.level);
  // Reversing spins the wheels the other way and sounds the same; spin past
  // the top speed and throttle out of range are held at their limits.
  EXPECT_EQ(engineTone(-15.0f, 0.0f).frequency, rolling.frequency);
  EXPECT_EQ(engineTone(1000.0f, 5.0f).frequency, engineTone(40.0f, 1.0f).frequency);
  EXPECT_EQ(engineTone(0.0f, -1.0f).level, rest.level);
  EXPECT_LE(engineTone(1000.0f, 1.0f).level, 1.0f);
}

TEST(EngineSynth, SoundsAtTheToneItIsGiven) {
  const Heard rest = listen(engineTone(0.0f, 0.0f));
  const Heard flatOut = listen(engineTone(31.4f, 1.0f));
  EXPECT_NEAR(rest.frequency, engineTone(0.0f, 0.0f).frequency, 1.5);
  EXPECT_NEAR(flatOut.frequency, engineTone(31.4f, 1.0f).frequency, 1.5);
  EXPECT_GT(rest.level, 0.02f);
  EXPECT_GT(flatOut.level, 2.0f * rest.level);
}

TEST(EngineSynth, GlidesToANewToneWithoutAJump) {
  Mixer mixer(kRate);
  render(mixer, 0.2f);
  mixer.setEngine(engineTone(31.4f, 1.0f));
  const std::vector<float> samples = render(mixer, 0.5f);
  float largestStep = 0.0f;
  for (size_t i = 1; i < samples.size(); ++i) {
    largestStep = std::max(largestStep, std::abs(samples[i] - samples[i - 1]));
  }
  // At ~200 Hz and a level of 0.4 a smooth wave moves at most ~0.03 a sample.
  EXPECT_LT(largestStep, 0.05f);
  EXPECT_NEAR(mixer.engine().current().frequency, engineTone(31.4f, 1.0f).frequency, 1.0f);
}

struct CueCase {
  Cue cue;
  double low, high; ///< where its notes lie
};

class CueSound : public testing::TestWithParam<CueCase> {};

TEST_P(CueSound, RingsAboveTheEngineAndEndsByItself) {
  const CueCase& c = GetParam();
  CueVoice voice(kRate);
  voice.start(c.cue);
  std::vector<float> samples(static_cast<size_t>((cueLength(c.cue) + 0.1f) * kRate), 0.0f);
  voice.mix(samples);
  EXPECT_FALSE(voice.isActive());
  const double heard = dominantFrequency(samples, kRate, 200.0, 3000.0, 2.0);
  EXPECT_GE(heard, c.low);
  EXPECT_LE(heard, c.high);
  // Headroom left for the engine underneath.
  EXPECT_LE(std::ranges::max(samples, {}, [](float s) { return std::abs(s); }), 0.5f);
  // The last tenth of a second is past the cue's end.
  const std::span tail = std::span(samples).last(static_cast<size_t>(0.1f * kRate));
  EXPECT_EQ(rms(tail), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cues, CueSound,
                         testing::Values(CueCase{Cue::Chime, 980.0, 1330.0}, CueCase{Cue::Finish, 515.0, 1060.0}));

TEST(Mixer, MuteFadesToExactSilenceAndBack) {
  Mixer mixer(kRate);
  mixer.setEngine(engineTone(20.0f, 1.0f));
  render(mixer, 0.2f);
  mixer.setMuted(true);
  const std::vector<float> fading = render(mixer, Mixer::kFadeSeconds);
  const std::vector<float> muted = render(mixer, 0.5f);
  EXPECT_GT(rms(std::span(fading).first(100)), 0.05f);
  EXPECT_TRUE(std::ranges::all_of(muted, [](float s) { return s == 0.0f; }));

  mixer.setMuted(false);
  const std::vector<float> back = render(mixer, 0.2f);
  EXPECT_LT(std::abs(back.front()), 0.01f) << "fades in rather than clicks";
  EXPECT_GT(rms(std::span(back).last(4800)), 0.05f);
}

TEST(Mixer, VolumeScalesTheMixAndFadesToIt) {
  const auto loudness = [](float volume) {
    MixerControls controls;
    controls.setEngine(engineTone(20.0f, 1.0f));
    controls.setVolume(volume);
    Mixer mixer(kRate);
    mixer.follow(controls);
    render(mixer, 0.3f);
    return std::pair{rms(render(mixer, 0.2f)), mixer.gain()};
  };
  const auto [full, fullGain] = loudness(1.0f);
  const auto [half, halfGain] = loudness(0.5f);
  const auto [none, noneGain] = loudness(0.0f);
  EXPECT_FLOAT_EQ(fullGain, 1.0f);
  EXPECT_FLOAT_EQ(halfGain, 0.5f);
  EXPECT_NEAR(half, 0.5f * full, 0.05f * full);
  EXPECT_EQ(none, 0.0f);
  EXPECT_FLOAT_EQ(loudness(7.0f).second, 1.0f) << "held to the full level";
}

TEST(Mixer, ACueAskedForWhileMutedIsNotHeardLater) {
  Mixer mixer(kRate);
  mixer.setEngine({.frequency = 50.0f, .level = 0.0f});
  render(mixer, 1.0f); // the engine glides to silence
  mixer.setMuted(true);
  render(mixer, 0.1f);
  mixer.play(Cue::Finish);
  mixer.setMuted(false);
  const std::vector<float> after = render(mixer, 0.5f);
  EXPECT_LT(rms(after), 1e-4f);
}

TEST(Mixer, FollowsTheControlsAndPlaysEachNewRequestOnce) {
  MixerControls controls;
  Mixer mixer(kRate);
  controls.setEngine({.frequency = 50.0f, .level = 0.0f});
  mixer.follow(controls);
  render(mixer, 1.0f); // the engine glides to silence
  EXPECT_LT(rms(render(mixer, 0.3f)), 1e-4f);

  controls.play(Cue::Chime);
  controls.play(Cue::Chime); // two requests between fills: one chime
  mixer.follow(controls);
  const std::vector<float> chime = render(mixer, cueLength(Cue::Chime));
  EXPECT_GT(rms(chime), 0.02f);
  mixer.follow(controls); // nothing new
  EXPECT_LT(rms(render(mixer, 0.3f)), 1e-4f);

  controls.setMuted(true);
  mixer.follow(controls);
  render(mixer, 0.1f);
  EXPECT_EQ(mixer.gain(), 0.0f);
}

TEST(Mixer, StaysWithinRangeWithEveryVoiceBusyAndNeverAllocates) {
  Mixer mixer(kRate);
  mixer.setEngine(engineTone(40.0f, 1.0f));
  std::vector<float> samples(4800);
  tAllocations = 0;
  tCounting = true;
  for (int i = 0; i < 6; ++i) { // more cues than voices: the oldest gives way
    mixer.play(i % 2 == 0 ? Cue::Finish : Cue::Chime);
    mixer.fill(samples);
  }
  tCounting = false;
  EXPECT_EQ(tAllocations, 0);
  EXPECT_TRUE(std::ranges::all_of(samples, [](float s) { return s >= -1.0f && s <= 1.0f; }));
}

} // namespace
