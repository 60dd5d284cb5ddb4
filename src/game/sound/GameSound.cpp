#include "game/sound/GameSound.hpp"

#include <chrono>
#include <cmath>
#include <utility>

#include <SDL3/SDL_thread.h>

#include "audio/AudioOutput.hpp"
#include "base/Log.hpp"
#include "base/Settings.hpp"
#include "game/car/VehiclePhysics.hpp"
#include "game/input/DriveKeys.hpp"
#include "game/race/RaceSim.hpp"

namespace tarvik {

using ovra::audio::Cue;

namespace {
/// "imgui.ini" is read in the UI's first frame, after the first update: the
/// device starts with the second update, once a kept mute is known.
constexpr unsigned kUpdatesBeforeSound = 2;
} // namespace

bool toggleMuteOnKey(const SDL_Event& event, ovra::SettingsStore& settings) {
  if (event.type != SDL_EVENT_KEY_DOWN || event.key.repeat || event.key.key != ovra::keys::kMute) {
    return false;
  }
  settings.change([](ovra::Settings& changed) { changed.mute = !changed.mute; });
  return true;
}

std::optional<Cue> CourseCues::next(uint64_t collected, uint64_t total) {
  const std::optional<uint64_t> previous = std::exchange(mCollected, collected);
  if (!previous || collected <= *previous) {
    return std::nullopt;
  }
  return collected >= total ? Cue::Finish : Cue::Chime;
}

GameSound::GameSound(ovra::SettingsStore& settings) : mSettings(settings) {
  mStarted = ovra::audio::AudioOutput::startSubsystem();
  if (mStarted) {
    mOpening = std::async(std::launch::async, [] {
      auto output = ovra::audio::AudioOutput::openDevice();
      // SDL keeps per-thread data (its error text) for a thread it did not
      // make until that thread says it is done with SDL.
      SDL_CleanupTLS();
      return output;
    });
  }
  mMuteSubscription = settings.subscribe([this](const ovra::Settings& now, const ovra::Settings& before) {
    if (mOutput && now.mute != before.mute) {
      mOutput->controls().setMuted(now.mute);
    }
    if (mOutput && now.volume != before.volume) {
      mOutput->controls().setVolume(static_cast<float>(now.volume) / ovra::kMaxVolume);
    }
  });
}

GameSound::~GameSound() {
  if (mOpening.valid()) {
    mOutput = mOpening.get();
  }
  if (!mOutput && mStarted) {
    // The output stops the subsystem as it goes; without one it is stopped
    // here, at the end rather than in the middle of a frame.
    ovra::audio::AudioOutput::stopSubsystem();
  }
}

void GameSound::takeOpenedOutput() {
  if (!mOpening.valid() || mOpening.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    return;
  }
  mOutput = mOpening.get();
  if (!mOutput) {
    return;
  }
  mOutput->controls().setMuted(mSettings.get().mute);
  mOutput->controls().setVolume(static_cast<float>(mSettings.get().volume) / ovra::kMaxVolume);
}

void GameSound::onEvent(const SDL_Event& event) {
  if (toggleMuteOnKey(event, mSettings)) {
    spdlog::info("Sound {}.", mSettings.get().mute ? "muted" : "on");
  }
  if (mOutput && mOutput->isLostBy(event)) {
    spdlog::warn("Audio device lost; playing on without sound.");
    mOutput.reset();
    mStarted = false; // stopped with the output
  }
}

void GameSound::update(const RaceSim& race) {
  takeOpenedOutput();
  if (!mOutput) {
    return;
  }
  ovra::audio::MixerControls& controls = mOutput->controls();
  const DriveInput input = race.getInput();
  controls.setEngine(
      ovra::audio::engineTone(race.getCar().wheelSpin(), std::abs(input.wheelSpeed) / DriveKeys::kWheelSpeed));
  if (const auto cue = mCues.next(race.getCollectedCount(), race.getCheckpointCount())) {
    controls.play(*cue);
  }
  if (mUpdates < kUpdatesBeforeSound && ++mUpdates == kUpdatesBeforeSound) {
    mOutput->resume();
  }
}

} // namespace tarvik
