/*
 * Ages and moves a fixed pool of puffs, then refills dead slots from the emitter at a steady rate.
 * A particle with no life left marks a free slot, so update frees slots before it looks for them
 * and a puff that dies in a frame can be reused in the same one. The drawing side asks only for
 * matrices, packed without the dead slots.
 */
#include "game/car/ExhaustParticles.hpp"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

namespace tarvik {

void ExhaustParticles::update(float dt, const std::optional<ExhaustEmitter>& emitter) {
  for (ExhaustParticle& particle : mParticles) {
    if (particle.life <= 0.0f) {
      continue;
    }
    particle.life -= dt;
    particle.position.x += particle.velocity.x * dt;
    particle.position.y += particle.velocity.y * dt + kRise * dt;
    particle.position.z += particle.velocity.z * dt;
    if (particle.life <= 0.0f) {
      particle.life = 0.0f;
      particle.size = 0.0f;
    } else {
      // Shrinks linearly with the life left: 0.25 s of 0.5 s gives half of 0.4, so 0.2.
      particle.size = particle.life / particle.lifetime * particle.startSize;
    }
  }

  if (!emitter) {
    mSpawnTimer = 0.0f;
    return;
  }
  mSpawnTimer += dt;
  // A long frame can owe several puffs: 0.12 s on an empty timer spawns two and carries 0.02 s
  // over.
  while (mSpawnTimer >= kSpawnInterval) {
    mSpawnTimer -= kSpawnInterval;
    const auto free = std::ranges::find_if(mParticles, [](const ExhaustParticle& p) { return p.life <= 0.0f; });
    if (free == mParticles.end()) {
      // The pool is full: the time stays banked for a later frame.
      break;
    }
    spawn(*free, *emitter);
  }
}

void ExhaustParticles::spawn(ExhaustParticle& particle, const ExhaustEmitter& emitter) {
  const glm::vec3 d = emitter.rotation * kExhaustDirection;
  // The order of these draws fixes the sequence for a given seed.
  const float r1 = uniform(-kPositionJitter, kPositionJitter);
  const float r2 = uniform(-kPositionJitter, kPositionJitter);
  const float r3 = uniform(-kVelocityJitter, kVelocityJitter);
  const float r4 = uniform(-kVelocityJitter, kVelocityJitter);
  const glm::vec3 p = emitter.position;
  // The direction is not unit length, so an unturned car emits 2.4 behind, 0.6 to the side and
  // 0.216 below its position, before jitter.
  particle.position = {p.x + kEmitterDistance * d.x + r2, p.y + kEmitterDistance * d.y,
                       p.z + kEmitterDistance * d.z + r1};
  particle.size = kStartSize;
  particle.life = kLifetime;
  particle.lifetime = kLifetime;
  particle.startSize = kStartSize;
  particle.velocity = {kExitSpeed * d.x + r4, kExitSpeed * d.y, kExitSpeed * d.z + r3};
}

float ExhaustParticles::uniform(float a, float b) {
  constexpr float kTwoToMinus24 = 1.0f / 16777216.0f;
  // The top 24 bits fit a float exactly, so the scaled factor stays below 1.
  const std::uint32_t x = static_cast<std::uint32_t>(mRandom());
  return a + (b - a) * static_cast<float>(x >> 8) * kTwoToMinus24;
}

std::size_t ExhaustParticles::instanceMatrices(std::array<glm::mat4, kPoolSize>& matrices) const {
  std::size_t count = 0;
  for (const ExhaustParticle& particle : mParticles) {
    if (particle.life > 0.0f && particle.size > 0.0f) {
      matrices[count++] = glm::scale(glm::translate(glm::mat4(1.0f), particle.position), glm::vec3(particle.size));
    }
  }
  return count;
}

std::size_t ExhaustParticles::liveCount() const {
  return static_cast<std::size_t>(std::ranges::count_if(mParticles, [](const ExhaustParticle& p) { return p.life > 0.0f; }));
}

void ExhaustParticles::clear() {
  mParticles = {};
  mSpawnTimer = 0.0f;
}

} // namespace tarvik
