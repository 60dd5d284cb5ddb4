#pragma once
// The ghost of a run: the car's chassis and wheel poses taken at every fixed
// step while the clock runs, each stamped with the race clock, so a later run
// can show where the earlier one was at the same time on its own clock.

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace tarvik {

/// Where one rigid part of the car stands.
struct GhostPose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

/// Chassis first, then the four wheels in the vehicle's slot order.
inline constexpr std::size_t kGhostParts = 5;

struct GhostFrame {
  double time = 0.0; ///< race clock, seconds
  std::array<GhostPose, kGhostParts> parts{};
};

class GhostTrack {
public:
  /// Fifteen minutes at 60 steps a second: a longer run keeps its first
  /// fifteen minutes (the ghost then stops there).
  static constexpr std::size_t kMaxFrames = 15 * 60 * 60;

  /// Appends a frame; ignored once the track is full, and when its time lies
  /// before the last frame's (the clock never runs back within one run).
  void add(const GhostFrame& frame);
  void clear() { mFrames.clear(); }

  /// The poses at clock time `time`: the recorded ones at a recorded time,
  /// in between blended linearly (rotations along the shorter arc). Nothing
  /// before the first frame or after the last, nor on an empty track.
  std::optional<GhostFrame> at(double time) const;

  const std::vector<GhostFrame>& frames() const { return mFrames; }
  bool empty() const { return mFrames.empty(); }
  double duration() const { return mFrames.empty() ? 0.0 : mFrames.back().time; }

private:
  std::vector<GhostFrame> mFrames;
};

} // namespace tarvik
