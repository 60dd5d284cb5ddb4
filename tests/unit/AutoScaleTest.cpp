#include "scene/AutoScale.hpp"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ovra {
namespace {

struct Change {
  float at; ///< seconds of frames fed before it
  float scale;
};

/// A machine: its frame rate at a scale.
using Machine = std::function<float(float scale)>;

/// Feeds `seconds` of frames of the machine's rate at the controller's
/// scale, as the game's loop does, and returns the changes it made.
std::vector<Change> run(AutoScale& controller, const Machine& machine, float seconds, float clock = 0.0f) {
  std::vector<Change> changes;
  const float end = clock + seconds;
  while (clock < end) {
    const float frame = 1.0f / machine(controller.getScale());
    clock += frame;
    if (const auto scale = controller.addFrame(frame)) {
      EXPECT_EQ(*scale, controller.getScale());
      changes.push_back({clock, *scale});
    }
  }
  return changes;
}

Machine steady(float fps) {
  return [fps](float) { return fps; };
}

/// The cost of a pixel-bound frame: a fixed part and a part that follows
/// the pixels drawn, with `fpsAtFull` at scale 1.
Machine pixelBound(float fixedMs, float fpsAtFull) {
  return [=](float scale) {
    const float pixelMs = 1000.0f / fpsAtFull - fixedMs;
    return 1000.0f / (fixedMs + pixelMs * scale * scale);
  };
}

struct Case {
  const char* name;
  float start;
  Machine machine;
  float seconds;
  std::vector<float> scales; ///< the changes made, in order
};

// Whatever the machine, the scale stays within Fast's and Full's, each change
// is one fixed step (or up to a bound), and no two changes come closer than a
// settling time and a window.
void expectPaced(const AutoScale& controller, float start, const std::vector<Change>& changes) {
  const AutoScaleTuning& tuning = controller.getTuning();
  float previous = start;
  float previousAt = 0.0f;
  for (const Change& change : changes) {
    SCOPED_TRACE(testing::Message() << "change to " << change.scale << " at " << change.at << " s");
    EXPECT_GE(change.scale, 0.45f);
    EXPECT_LE(change.scale, 1.0f);
    const float step = change.scale - previous;
    if (step > 0.0f) {
      EXPECT_TRUE(std::abs(step - tuning.raiseStep) < 1e-4f || change.scale == tuning.maxScale);
    } else {
      EXPECT_TRUE(std::abs(-step - tuning.lowerStep) < 1e-4f || change.scale == tuning.minScale);
    }
    EXPECT_GE(change.at - previousAt, tuning.settle + tuning.window - 0.1f);
    previous = change.scale;
    previousAt = change.at;
  }
}

TEST(AutoScale, HoldsAboutThirtyFramesASecondWithinTheBoundsWithoutPumping) {
  const std::vector<Case> cases = {
      // Between 30 and 40 frames a second it holds whatever it starts at.
      {"steady in the band", 0.45f, steady(35.0f), 60.0f, {}},
      {"steady just over 30", 0.7f, steady(30.5f), 60.0f, {}},
      {"steady just under 40", 1.0f, steady(39.5f), 60.0f, {}},
      // Headroom: up step by step to Full's scale, never past it.
      {"fast machine", 0.45f, steady(90.0f), 80.0f,
       {0.5f, 0.55f, 0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 0.95f, 1.0f}},
      {"already at the top", 1.0f, steady(90.0f), 30.0f, {}},
      // Too slow: down in larger steps to Fast's scale, never below it.
      {"slow machine", 1.0f, steady(12.0f), 40.0f, {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.45f}},
      {"already at the bottom", 0.45f, steady(12.0f), 30.0f, {}},
      // A machine whose rate follows the pixels: it climbs while each step
      // keeps 40 frames a second and stops where the next would not.
      {"pixel-bound GPU", 0.45f, pixelBound(10.0f, 25.0f), 90.0f, {0.5f, 0.55f, 0.6f, 0.65f, 0.7f, 0.75f}},
      // lavapipe drawing the drive: 0.45 holds about 40, a step up drops
      // under 30, so it goes back and waits before it tries again. Without
      // that wait it would change every 4.5 s.
      {"a step up cannot be held", 0.45f, [](float scale) { return scale < 0.47f ? 41.0f : 28.0f; }, 60.0f,
       {0.5f, 0.45f, 0.5f, 0.45f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AutoScale controller(c.start);
    EXPECT_EQ(controller.getScale(), c.start);
    const std::vector<Change> changes = run(controller, c.machine, c.seconds);
    std::vector<float> scales;
    for (const Change& change : changes) {
      scales.push_back(change.scale);
    }
    EXPECT_EQ(scales, c.scales);
    expectPaced(controller, c.start, changes);
  }
}

TEST(AutoScale, LeavesOutTheSettlingFramesAfterAStartOrAResize) {
  // A start whose first second crawls (pipelines compiled at the first draw)
  // and then runs in the band: those frames are not counted. Counted, they
  // would have taken the first window under 30 frames a second.
  const auto slowStart = [] {
    return Machine([clock = 0.0f](float) mutable {
      const float fps = clock < 1.2f ? 4.0f : 35.0f;
      clock += 1.0f / fps;
      return fps;
    });
  };
  AutoScale controller(0.7f);
  EXPECT_TRUE(run(controller, slowStart(), 30.0f).empty());
  AutoScale eager(0.7f, AutoScaleTuning{.settle = 0.0f});
  const auto counted = run(eager, slowStart(), 30.0f);
  ASSERT_EQ(counted.size(), 1u);
  EXPECT_EQ(counted[0].scale, 0.6f);

  // The same after a resize: the stall right after settle() is left out.
  controller.settle();
  EXPECT_FALSE(controller.addFrame(1.2f).has_value());
  EXPECT_TRUE(run(controller, steady(35.0f), 30.0f).empty());
  EXPECT_EQ(controller.getScale(), 0.7f);
}

TEST(AutoScale, RestartForgetsAndKeepsWithinTheBounds) {
  struct Start {
    float asked;
    float held;
  };
  for (const Start start : {Start{0.2f, 0.45f}, Start{0.45f, 0.45f}, Start{0.7f, 0.7f}, Start{1.5f, 1.0f}}) {
    AutoScale controller(start.asked);
    EXPECT_EQ(controller.getScale(), start.held) << start.asked;
  }

  // Left going down, 0.5 is barred for a while; a restart lifts the bar.
  AutoScale controller(0.45f);
  const Machine edge = [](float scale) { return scale < 0.47f ? 41.0f : 28.0f; };
  ASSERT_EQ(run(controller, edge, 10.0f).size(), 2u);
  EXPECT_TRUE(run(controller, edge, 10.0f).empty());
  controller.restart(0.45f);
  const auto changes = run(controller, edge, 5.0f);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].scale, 0.5f);
}

TEST(AutoScale, IgnoresDurationsThatAreNoFrame) {
  AutoScale controller(1.0f, AutoScaleTuning{.settle = 0.0f});
  for (const float seconds : {0.0f, -1.0f, NAN, INFINITY}) {
    EXPECT_FALSE(controller.addFrame(seconds).has_value()) << seconds;
  }
  // Nothing of that counted: the first window is still to fill.
  EXPECT_FALSE(controller.addFrame(2.0f).has_value());
  EXPECT_EQ(controller.addFrame(2.0f), 0.9f);
}

} // namespace
} // namespace ovra
