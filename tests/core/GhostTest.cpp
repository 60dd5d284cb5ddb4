/*
 * Records poses into a ghost track by clock time and reads them back. A time between two frames
 * gives a blend, a time outside the run gives nothing, and add() refuses frames that go back in
 * time or exceed the limit.
 */
#include <gtest/gtest.h>

#include "game/race/Ghost.hpp"

using namespace tarvik;

namespace {

/// A frame whose every part stands at x = `x`, turned by `angle` about +Y.
GhostFrame frameAt(double time, float x, float angle) {
  GhostFrame frame;
  frame.time = time;
  for (std::size_t i = 0; i < kGhostParts; ++i) {
    // The height differs per part, so mixed-up parts fail the comparison.
    frame.parts[i].position = {x, float(i), 0.0f};
    frame.parts[i].rotation = glm::angleAxis(angle, glm::vec3(0.0f, 1.0f, 0.0f));
  }
  return frame;
}

void expectPose(const GhostFrame& actual, const GhostFrame& expected) {
  for (std::size_t i = 0; i < kGhostParts; ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(glm::distance(actual.parts[i].position, expected.parts[i].position), 1e-5f);
    // A quaternion and its negative are the same rotation, hence the absolute value.
    EXPECT_NEAR(std::abs(glm::dot(actual.parts[i].rotation, expected.parts[i].rotation)), 1.0f, 1e-5f);
  }
}

TEST(GhostTrack, ThePoseAtARecordedClockTimeIsTheRecordedOne) {
  GhostTrack track;
  const GhostFrame frames[] = {frameAt(0.5, 0.0f, 0.0f), frameAt(0.52, 1.0f, 0.2f), frameAt(0.61, 3.0f, 0.4f),
                               frameAt(0.61, 3.5f, 0.5f), frameAt(0.7, 4.0f, 0.6f)};
  for (const GhostFrame& frame : frames) {
    track.add(frame);
  }
  // Indices 2 and 3 share the time 0.61 and are checked separately below.
  for (const std::size_t i : {0u, 1u, 4u}) {
    SCOPED_TRACE(i);
    const auto pose = track.at(frames[i].time);
    ASSERT_TRUE(pose);
    expectPose(*pose, frames[i]);
  }
  // Steps of one rendered frame share a stamp: the last of them counts.
  expectPose(*track.at(0.61), frames[3]);
}

TEST(GhostTrack, BlendsBetweenFramesAndShowsNothingOutsideTheRun) {
  GhostTrack track;
  track.add(frameAt(1.0, 0.0f, 0.0f));
  track.add(frameAt(2.0, 2.0f, 1.0f));
  // A quarter of the way from 1.0 to 2.0: x is 0.5 and the angle 0.25.
  expectPose(*track.at(1.25), frameAt(1.25, 0.5f, 0.25f));
  EXPECT_FALSE(track.at(0.99));
  EXPECT_FALSE(track.at(2.01));
  EXPECT_FALSE(GhostTrack().at(0.0));
  // Duration is the last stamp, not the 1.0 between the frames.
  EXPECT_DOUBLE_EQ(track.duration(), 2.0);
}

TEST(GhostTrack, KeepsTimeOrderAndStopsWhenFull) {
  GhostTrack track;
  track.add(frameAt(1.0, 0.0f, 0.0f));
  track.add(frameAt(0.5, 9.0f, 0.0f));
  EXPECT_EQ(track.frames().size(), 1u) << "a frame from before the last is dropped";
  // Times keep rising here, so only the limit can stop the growth.
  for (std::size_t i = 1; i < GhostTrack::kMaxFrames + 10; ++i) {
    track.add(frameAt(1.0 + double(i) / 60.0, 0.0f, 0.0f));
  }
  EXPECT_EQ(track.frames().size(), GhostTrack::kMaxFrames);
}

} // namespace
