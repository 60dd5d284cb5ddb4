/*
 * Turns the race into sound: the M key and the loss of the device arrive through onEvent, while
 * update passes the mute, the engine tone and the checkpoint cues to the mixer. Without an audio
 * output, from the start or after its loss, update does nothing.
 */
#include "game/GameSound.hpp"

#include <cmath>
#include <utility>

#include "audio/AudioOutput.hpp"
#include "base/Log.hpp"
#include "base/Settings.hpp"
#include "game/Checkpoints.hpp"
#include "game/Vehicle.hpp"

using ovra::audio::Cue;

namespace {
/// "imgui.ini" is read in the UI's first frame, after the first update: the
/// device starts with the second update, once a kept mute is known.
constexpr unsigned kUpdatesBeforeSound = 2;
} // namespace

bool toggleMuteOnKey(const SDL_Event& event, ovra::Settings& settings) {
  if (event.type != SDL_EVENT_KEY_DOWN || event.key.repeat || event.key.key != SDLK_M) {
    return false;
  }
  settings.mute = !settings.mute;
  ++settings.revision;
  return true;
}

// The first call just stores the count. With 5 in total, 3 then 4 chimes, 4 then 5 gives Finish,
// and 5 then 0 after a restart is silent but stored, so the next checkpoint chimes again.
std::optional<Cue> CourseCues::next(uint64_t collected, uint64_t total) {
  const std::optional<uint64_t> previous = std::exchange(mCollected, collected);
  if (!previous || collected <= *previous) {
    return std::nullopt;
  }
  return collected >= total ? Cue::Finish : Cue::Chime;
}

GameSound::GameSound(ovra::Settings& settings) : mSettings(settings), mOutput(ovra::audio::AudioOutput::open()) {}

GameSound::~GameSound() = default;

void GameSound::onEvent(const SDL_Event& event) {
  if (toggleMuteOnKey(event, mSettings)) {
    spdlog::info("Sound {}.", mSettings.mute ? "muted" : "on");
  }
  if (mOutput && mOutput->isLostBy(event)) {
    spdlog::warn("Audio device lost; playing on without sound.");
    mOutput.reset();
  }
}

void GameSound::update(const Vehicle* vehicle, const Checkpoints* checkpoints) {
  if (!mOutput) {
    return;
  }
  ovra::audio::MixerControls& controls = mOutput->controls();
  controls.setMuted(mSettings.mute);
  if (vehicle != nullptr) {
    const DriveInput input = vehicle->driveInput();
    // Dividing by the full wheel speed gives 0 when rolling freely and 1 at full drive, backwards
    // too because of abs.
    controls.setEngine(
        ovra::audio::engineTone(vehicle->wheelSpin(), std::abs(input.wheelSpeed) / DriveKeys::kWheelSpeed));
  }
  if (checkpoints != nullptr) {
    if (const auto cue = mCues.next(checkpoints->getCollectedCount(), checkpoints->getCheckpointCount())) {
      controls.play(*cue);
    }
  }
  // The counter stops at 2, so resume runs once, in the second update that has an output.
  if (mUpdates < kUpdatesBeforeSound && ++mUpdates == kUpdatesBeforeSound) {
    mOutput->resume();
  }
}
