/*
 * Tests what decides whether the game makes a sound: the mute key and the cues for checkpoints.
 * The key handler changes the settings store, which tells its subscribers, while CourseCues
 * compares each collected count with the one from the call before. It therefore has to be called
 * in sequence on one object.
 */
#include <gtest/gtest.h>

#include "base/Settings.hpp"
#include "game/sound/GameSound.hpp"

using namespace tarvik;

using ovra::audio::Cue;

namespace {

SDL_Event key(SDL_EventType type, SDL_Keycode code, bool repeat = false) {
  SDL_Event event{};
  event.type = type;
  event.key.key = code;
  event.key.down = type == SDL_EVENT_KEY_DOWN;
  event.key.repeat = repeat;
  return event;
}

TEST(MuteKey, MTogglesTheKeptSettingAndTellsItsListeners) {
  ovra::SettingsStore settings;
  unsigned told = 0;
  const auto subscription = settings.subscribe([&](const ovra::Settings&, const ovra::Settings&) { ++told; });
  EXPECT_TRUE(toggleMuteOnKey(key(SDL_EVENT_KEY_DOWN, SDLK_M), settings));
  EXPECT_TRUE(settings.get().mute);
  EXPECT_EQ(told, 1u);
  // Held down, released, or another key: nothing changes.
  EXPECT_FALSE(toggleMuteOnKey(key(SDL_EVENT_KEY_DOWN, SDLK_M, true), settings));
  EXPECT_FALSE(toggleMuteOnKey(key(SDL_EVENT_KEY_UP, SDLK_M), settings));
  EXPECT_FALSE(toggleMuteOnKey(key(SDL_EVENT_KEY_DOWN, SDLK_N), settings));
  EXPECT_TRUE(settings.get().mute);
  // The ignored events must not notify listeners either.
  EXPECT_EQ(told, 1u);
  EXPECT_TRUE(toggleMuteOnKey(key(SDL_EVENT_KEY_DOWN, SDLK_M), settings));
  EXPECT_FALSE(settings.get().mute);
  EXPECT_EQ(told, 2u);
}

TEST(CourseCues, ChimeForEachCheckpointAndTheFinishForTheLast) {
  struct Step {
    uint64_t collected;
    std::optional<Cue> cue;
  };
  // A course of three, restarted after the finish and driven again.
  const Step steps[] = {{0, std::nullopt}, {0, std::nullopt}, {1, Cue::Chime}, {1, std::nullopt},
                        {2, Cue::Chime},   {3, Cue::Finish},  {3, std::nullopt}, {0, std::nullopt},
                        {1, Cue::Chime}};
  // One object runs through all steps. The drop from 3 to 0 is silent, and the next 1 chimes
  // again.
  CourseCues cues;
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(cues.next(steps[i].collected, 3), steps[i].cue) << "step " << i;
  }
}

TEST(CourseCues, NothingForWhatWasCollectedBeforeTheFirstLookOrForAnEmptyCourse) {
  CourseCues late;
  // The first call has nothing to compare with, so 2 already collected makes no sound.
  EXPECT_EQ(late.next(2, 3), std::nullopt);
  CourseCues empty;
  // Here 0 of 0 already equals the total, which must not count as finishing.
  EXPECT_EQ(empty.next(0, 0), std::nullopt);
  EXPECT_EQ(empty.next(0, 0), std::nullopt);
}

} // namespace
