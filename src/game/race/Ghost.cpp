#include "game/race/Ghost.hpp"

#include <algorithm>

namespace tarvik {

void GhostTrack::add(const GhostFrame& frame) {
  if (mFrames.size() >= kMaxFrames || (!mFrames.empty() && frame.time < mFrames.back().time)) {
    return;
  }
  mFrames.push_back(frame);
}

std::optional<GhostFrame> GhostTrack::at(double time) const {
  if (mFrames.empty() || time < mFrames.front().time || time > mFrames.back().time) {
    return std::nullopt;
  }
  // The first frame stamped later than `time`; the one before it is at or
  // before `time`. Several steps of one rendered frame can share a stamp:
  // the last of them is taken.
  const auto later = std::upper_bound(mFrames.begin(), mFrames.end(), time,
                                      [](double t, const GhostFrame& frame) { return t < frame.time; });
  const GhostFrame& before = *std::prev(later);
  if (later == mFrames.end() || before.time == time) {
    return before;
  }
  const GhostFrame& after = *later;
  const float blend = static_cast<float>((time - before.time) / (after.time - before.time));
  GhostFrame result;
  result.time = time;
  for (std::size_t i = 0; i < kGhostParts; ++i) {
    result.parts[i].position = glm::mix(before.parts[i].position, after.parts[i].position, blend);
    result.parts[i].rotation = glm::slerp(before.parts[i].rotation, after.parts[i].rotation, blend);
  }
  return result;
}

} // namespace tarvik
