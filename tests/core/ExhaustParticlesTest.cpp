/*
 * Drives the exhaust particle pool with chosen frame times and checks what it spawns, how
 * particles age and what is handed over for drawing. Passing an emitter to update() stands for
 * throttle on, and an empty optional for throttle off. Time under throttle builds up in the spawn
 * timer, which pays for one particle per 0.05 s. Live particles then lose life, shrink and drift
 * until their slot is free again. Since the jitter comes from a fixed seed, a fresh pool repeats
 * the same values.
 */
#include <algorithm>
#include <optional>
#include <random>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "game/car/ExhaustParticles.hpp"

using namespace tarvik;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// The default emitter gives the unturned car: the expected offsets below are read straight from
// it, with the car facing +Z.
const ExhaustEmitter kCarAtOrigin{};

/// Runs `seconds` of frames with or without the throttle; returns the most
/// particles seen alive at once.
std::size_t run(ExhaustParticles& exhaust, float seconds, const std::optional<ExhaustEmitter>& emitter) {
  std::size_t most = 0;
  // Adding 0.5 before the cast rounds to the nearest frame count. Without it, a quotient just
  // under 60 would be cut to 59.
  for (int frame = 0; frame < static_cast<int>(seconds / kFrame + 0.5f); ++frame) {
    exhaust.update(kFrame, emitter);
    most = std::max(most, exhaust.liveCount());
  }
  return most;
}

TEST(ExhaustParticles, StartsEmptyAndStaysEmptyWithoutThrottle) {
  ExhaustParticles exhaust;
  EXPECT_EQ(exhaust.liveCount(), 0u);
  EXPECT_EQ(run(exhaust, 1.0f, std::nullopt), 0u);
  // Time without throttle must not be banked, or the first press would release a burst.
  EXPECT_EQ(exhaust.getSpawnTimer(), 0.0f);
}

// At one particle per 0.05 s, a second gives 20. Each lives 0.5 s, so about 20 * 0.5 = 10 are
// alive at once. The margins of one allow for rounding in the summed frame times.
TEST(ExhaustParticles, OneSecondOfThrottleSpawnsTwentyAndKeepsAboutTenAlive) {
  ExhaustParticles exhaust;
  int spawned = 0;
  std::size_t most = 0;
  for (int frame = 0; frame < 60; ++frame) {
    exhaust.update(kFrame, kCarAtOrigin);
    // New particles are not aged in the frame they appear in.
    spawned += static_cast<int>(std::ranges::count_if(
        exhaust.getParticles(), [](const ExhaustParticle& p) { return p.life == ExhaustParticles::kLifetime; }));
    most = std::max(most, exhaust.liveCount());
  }
  EXPECT_NEAR(spawned, 20, 1);
  EXPECT_GE(most, 9u);
  EXPECT_LE(most, 11u);
}

TEST(ExhaustParticles, SpawnsOnePerIntervalFromTheEmitterBehindTheCar) {
  ExhaustParticles exhaust;
  exhaust.update(0.04f, kCarAtOrigin);
  EXPECT_EQ(exhaust.liveCount(), 0u) << "nothing before the first interval has passed";
  exhaust.update(0.02f, kCarAtOrigin);
  ASSERT_EQ(exhaust.liveCount(), 1u);
  EXPECT_NEAR(exhaust.getSpawnTimer(), 0.01f, 1e-6f);

  const ExhaustParticle& p = exhaust.getParticles()[0];
  EXPECT_FLOAT_EQ(p.life, 0.5f);
  EXPECT_FLOAT_EQ(p.lifetime, 0.5f);
  EXPECT_FLOAT_EQ(p.size, 0.4f);
  EXPECT_FLOAT_EQ(p.startSize, 0.4f);
  // Behind (−Z), low and on the right (−X), jittered only on X and Z.
  EXPECT_NEAR(p.position.x, -0.6f, 0.12f + 1e-6f);
  EXPECT_FLOAT_EQ(p.position.y, -0.216f);
  EXPECT_NEAR(p.position.z, -2.4f, 0.12f + 1e-6f);
  // Speed is jittered by up to 0.15 on X and Z, more than its base value, so single puffs may
  // drift forward or sideways. The vertical speed has no jitter and is compared directly.
  EXPECT_NEAR(p.velocity.x, -0.0625f, 0.15f + 1e-6f);
  EXPECT_FLOAT_EQ(p.velocity.y, -0.0225f);
  EXPECT_NEAR(p.velocity.z, -0.25f, 0.15f + 1e-6f);
}

TEST(ExhaustParticles, EmitterFollowsTheCarsPositionAndHeading) {
  ExhaustParticles exhaust;
  // Turned to face +X: "behind" is then −X and "right" is +Z.
  const ExhaustEmitter car{{100, 10, -50}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))};
  // A quarter turn about +Y takes the offset (-0.6, -0.216, -2.4) to (-2.4, -0.216, 0.6), which is
  // then added to the car's position. The slack is wider than at the origin because floats near
  // 100 are spaced more coarsely.
  exhaust.update(ExhaustParticles::kSpawnInterval, car);
  ASSERT_EQ(exhaust.liveCount(), 1u);
  const ExhaustParticle& p = exhaust.getParticles()[0];
  EXPECT_NEAR(p.position.x, 100.0f - 2.4f, 0.12f + 1e-4f);
  EXPECT_NEAR(p.position.y, 10.0f - 0.216f, 1e-4f);
  EXPECT_NEAR(p.position.z, -50.0f + 0.6f, 0.12f + 1e-4f);
}

// Repeats the generator outside the class, so changing the seed, the scaling or the order of the
// draws breaks this test.
TEST(ExhaustParticles, JitterComesFromTheFixedSeedInDrawOrder) {
  ExhaustParticles exhaust;
  exhaust.update(ExhaustParticles::kSpawnInterval, kCarAtOrigin);
  std::mt19937 random(ExhaustParticles::kSeed);
  auto uniform = [&random](float a, float b) {
    // Dropping 8 of the 32 bits leaves 24, which a float holds exactly. Dividing by 2^24 then
    // gives a fraction from 0 up to but not including 1.
    return a + (b - a) * static_cast<float>(random() >> 8) / 16777216.0f;
  };
  // The draws are separate statements because their order matters: Z then X for the position, then
  // Z then X for the velocity.
  const float r1 = uniform(-0.12f, 0.12f);
  const float r2 = uniform(-0.12f, 0.12f);
  const float r3 = uniform(-0.15f, 0.15f);
  const float r4 = uniform(-0.15f, 0.15f);
  const ExhaustParticle& p = exhaust.getParticles()[0];
  EXPECT_FLOAT_EQ(p.position.x, -0.6f + r2);
  EXPECT_FLOAT_EQ(p.position.z, -2.4f + r1);
  EXPECT_FLOAT_EQ(p.velocity.x, -0.0625f + r4);
  EXPECT_FLOAT_EQ(p.velocity.z, -0.25f + r3);

  ExhaustParticles again;
  again.update(ExhaustParticles::kSpawnInterval, kCarAtOrigin);
  EXPECT_EQ(again.getParticles()[0].position, p.position) << "the same seed gives the same puffs";
}

TEST(ExhaustParticles, AgeingShrinksMovesAndRisesUntilDead) {
  ExhaustParticles exhaust;
  exhaust.update(ExhaustParticles::kSpawnInterval, kCarAtOrigin);
  // A copy, because the next update changes the slot in place. The references taken later are
  // meant to show the current state.
  const ExhaustParticle start = exhaust.getParticles()[0];

  // Half of the 0.5 s lifetime has passed, so the size falls in step with life: 0.4 * 0.25 / 0.5 =
  // 0.2. The rise of 0.4 per second is added to the particle's own vertical speed.
  exhaust.update(0.25f, std::nullopt);
  const ExhaustParticle& half = exhaust.getParticles()[0];
  EXPECT_FLOAT_EQ(half.life, 0.25f);
  EXPECT_FLOAT_EQ(half.size, 0.2f);
  EXPECT_FLOAT_EQ(half.position.x, start.position.x + start.velocity.x * 0.25f);
  EXPECT_FLOAT_EQ(half.position.y, start.position.y + (start.velocity.y + 0.4f) * 0.25f);
  EXPECT_FLOAT_EQ(half.position.z, start.position.z + start.velocity.z * 0.25f);

  // This step is longer than the 0.25 s left, so life and size must stop at exactly zero and not
  // go negative.
  exhaust.update(0.3f, std::nullopt);
  const ExhaustParticle& dead = exhaust.getParticles()[0];
  EXPECT_EQ(dead.life, 0.0f);
  EXPECT_EQ(dead.size, 0.0f);
  EXPECT_EQ(exhaust.liveCount(), 0u);
  const glm::vec3 restPosition = dead.position;
  exhaust.update(1.0f, std::nullopt);
  EXPECT_EQ(exhaust.getParticles()[0].position, restPosition) << "dead particles stay put";
}

TEST(ExhaustParticles, APuffRisesTwentyCentimetresOnTopOfItsOwnSpeed) {
  ExhaustParticles exhaust;
  exhaust.update(ExhaustParticles::kSpawnInterval, kCarAtOrigin);
  const ExhaustParticle start = exhaust.getParticles()[0];
  // One step over the whole lifetime: 0.4 * 0.5 s = 0.2 remains once the particle's own vertical
  // movement is taken off.
  exhaust.update(ExhaustParticles::kLifetime, std::nullopt);
  const float risen = exhaust.getParticles()[0].position.y - start.position.y;
  EXPECT_NEAR(risen - start.velocity.y * ExhaustParticles::kLifetime, 0.2f, 1e-5f);
}

TEST(ExhaustParticles, ReleasingTheThrottleResetsTheSpawnTimer) {
  ExhaustParticles exhaust;
  exhaust.update(0.04f, kCarAtOrigin);
  EXPECT_FLOAT_EQ(exhaust.getSpawnTimer(), 0.04f);
  // A single frame without an emitter is enough to clear the timer. Kept, the 0.04 would make the
  // next 0.03 reach 0.07 and spawn at once.
  exhaust.update(kFrame, std::nullopt);
  EXPECT_EQ(exhaust.getSpawnTimer(), 0.0f);
  exhaust.update(0.03f, kCarAtOrigin);
  EXPECT_EQ(exhaust.liveCount(), 0u) << "the earlier 0.04 s does not count any more";
  exhaust.update(0.03f, kCarAtOrigin);
  EXPECT_EQ(exhaust.liveCount(), 1u);
}

TEST(ExhaustParticles, AFullPoolSpawnsNothingMoreThatFrame) {
  ExhaustParticles exhaust;
  // One long frame asks for 30 spawns; only 21 slots exist.
  exhaust.update(1.5f, kCarAtOrigin);
  EXPECT_EQ(exhaust.liveCount(), ExhaustParticles::kPoolSize);
  // The interval that found no slot is spent; the other 8 stay banked.
  EXPECT_NEAR(exhaust.getSpawnTimer(), 1.5f - 22 * 0.05f, 1e-4f);
}

TEST(ExhaustParticles, InstanceMatricesCoverTheVisibleParticlesInPoolOrder) {
  ExhaustParticles exhaust;
  // Sized for the whole pool, so there is room even with every slot alive. The returned count says
  // how many matrices were filled.
  std::array<glm::mat4, ExhaustParticles::kPoolSize> matrices{};
  EXPECT_EQ(exhaust.instanceMatrices(matrices), 0u);

  exhaust.update(0.1f, kCarAtOrigin);
  ASSERT_EQ(exhaust.instanceMatrices(matrices), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const ExhaustParticle& p = exhaust.getParticles()[i];
    // Column 3 of a glm matrix is the translation, and the diagonal holds the scale, equal on all
    // axes.
    EXPECT_EQ(glm::vec3(matrices[i][3]), p.position);
    EXPECT_FLOAT_EQ(matrices[i][0][0], p.size);
    EXPECT_FLOAT_EQ(matrices[i][1][1], p.size);
    EXPECT_FLOAT_EQ(matrices[i][2][2], p.size);
  }
}

} // namespace
