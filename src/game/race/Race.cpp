/*
 * Keeps a run's clock and splits, compares them with a best run, formats the difference and works
 * out where a recovered car stands. A race goes from not started to running to finished, and only
 * `restart` takes it back. `update` does the work while running: it stamps the clock, adds the
 * missing splits and closes the run. The tone and the text of a split round the difference in the
 * same way, so colour and digits agree.
 */
#include "game/race/Race.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "game/course/Checkpoint.hpp"

namespace tarvik {

namespace {

constexpr double kNanosecondsPerSecond = 1e9;
constexpr glm::vec4 kAheadColour{0.35f, 0.95f, 0.35f, 1.0f};
constexpr glm::vec4 kBehindColour{1.0f, 0.3f, 0.25f, 1.0f};
constexpr glm::vec4 kLevelColour{1.0f, 1.0f, 1.0f, 1.0f};

/// The difference in whole hundredths, as it is shown.
long long hundredths(double delta) { return std::llround(delta * 100.0); }

/// Rotation about +Y that turns +Z towards the horizontal part of `direction`;
/// nothing when that part is too short to have a heading.
std::optional<glm::quat> headingTowards(glm::vec3 direction) {
  direction.y = 0.0f;
  if (glm::dot(direction, direction) < 1e-6f) {
    return std::nullopt;
  }
  // The arguments are x then z, so +Z gives yaw 0 and +X gives π/2, matching a turn about +Y.
  const float yaw = std::atan2(direction.x, direction.z);
  return glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f));
}

} // namespace

SplitTone splitTone(double delta) {
  const long long shown = hundredths(delta);
  return shown < 0 ? SplitTone::Ahead : shown > 0 ? SplitTone::Behind : SplitTone::Level;
}

std::string splitText(double delta) {
  const long long shown = hundredths(delta);
  // The sign is written apart from the digits because whole seconds can be zero: -0.42 gives -42,
  // and -42 / 100 alone would lose the minus.
  const long long magnitude = shown < 0 ? -shown : shown;
  const char* sign = shown < 0 ? "-" : shown > 0 ? "+" : "";
  return fmt::format("{}{}.{:02}", sign, magnitude / 100, magnitude % 100);
}

glm::vec4 splitColour(SplitTone tone) {
  switch (tone) {
  case SplitTone::Ahead:
    return kAheadColour;
  case SplitTone::Behind:
    return kBehindColour;
  case SplitTone::Level:
    break;
  }
  return kLevelColour;
}

void Race::start(int64_t now) {
  if (mState == RaceState::NotStarted) {
    mState = RaceState::Running;
    mStartTime = now;
  }
}

double Race::clockAt(int64_t now) const {
  if (mState != RaceState::Running) {
    return mElapsedSeconds;
  }
  return double(now - mStartTime) / kNanosecondsPerSecond;
}

std::optional<RaceFinish> Race::update(int64_t now, uint64_t collected) {
  if (mState != RaceState::Running) {
    return std::nullopt;
  }
  mElapsedSeconds = clockAt(now);
  // Keeps the splits from outgrowing the course when the count passed in is too high.
  collected = std::min(collected, mCheckpointCount);
  // Checkpoints collected since the last update all get the same clock; the flash then shows the
  // last one that the best run has a split for.
  while (mSplits.size() < collected) {
    const uint64_t index = mSplits.size();
    mSplits.push_back(mElapsedSeconds);
    if (mBest && index < mBest->splits.size()) {
      mFlash = SplitFlash{index, mElapsedSeconds - mBest->splits[index], now};
    }
  }
  if (collected < mCheckpointCount) {
    return std::nullopt;
  }
  mState = RaceState::Finished;
  // Compared before the best is replaced below; an equal time is not a new best.
  RaceFinish finish{RaceTimes{mElapsedSeconds, mSplits}, !mBest || mElapsedSeconds < mBest->time};
  if (finish.newBest) {
    mBest = finish.times;
  }
  return finish;
}

// The best run stays, so the next attempt is compared with it.
void Race::restart() {
  mState = RaceState::NotStarted;
  mStartTime = 0;
  mElapsedSeconds = 0.0;
  mSplits.clear();
  mFlash.reset();
}

std::optional<SplitFlash> Race::visibleSplit(int64_t now) const {
  if (mFlash && now - mFlash->shownAt < kSplitShowNanoseconds) {
    return mFlash;
  }
  return std::nullopt;
}

CarPlacement recoveryPlacement(std::span<const Checkpoint> course, uint64_t collected, glm::vec3 spawn,
                               const glm::quat& current) {
  collected = std::min<uint64_t>(collected, course.size());
  CarPlacement placement;
  placement.position = collected == 0 ? spawn : course[collected - 1].position + glm::vec3(0.0f, kRecoveryLift, 0.0f);
  std::optional<glm::quat> heading;
  if (collected < course.size()) {
    heading = headingTowards(course[collected].position - placement.position);
  }
  if (!heading) {
    // Levels the car's own forward axis. If that is vertical too, the placement keeps its default
    // rotation, facing +Z.
    heading = headingTowards(current * glm::vec3(0.0f, 0.0f, 1.0f));
  }
  if (heading) {
    placement.rotation = *heading;
  }
  return placement;
}

} // namespace tarvik
