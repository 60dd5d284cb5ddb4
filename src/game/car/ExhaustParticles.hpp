#pragma once
// The exhaust's particle pool on the CPU: a fixed set of puffs that spawn
// behind the car while the throttle is held, drift and rise for half a second
// and shrink to nothing. Kept apart from the GPU side so it can be tested.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace tarvik {

struct ExhaustParticle {
  glm::vec3 position{0.0f};
  float size = 0.0f;      ///< current edge length
  float life = 0.0f;      ///< seconds left; dead at 0 or below
  float lifetime = 0.0f;
  float startSize = 0.0f;
  glm::vec3 velocity{0.0f};
};
static_assert(sizeof(ExhaustParticle) == 40);

/// Where the puffs come from this frame: the car's position and orientation.
struct ExhaustEmitter {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

class ExhaustParticles {
public:
  static constexpr std::size_t kPoolSize = 21;
  static constexpr float kSpawnInterval = 0.05f;
  static constexpr float kLifetime = 0.5f;
  static constexpr float kStartSize = 0.4f;
  static constexpr float kRise = 0.4f; ///< m/s upwards on top of the velocity
  /// Direction of the tail pipe in car space (behind, low, right side).
  static constexpr glm::vec3 kExhaustDirection{-0.25f, -0.09f, -1.0f};
  static constexpr float kEmitterDistance = 2.4f;
  static constexpr float kExitSpeed = 0.25f;
  static constexpr float kPositionJitter = 0.12f;
  static constexpr float kVelocityJitter = 0.15f;
  static constexpr std::uint32_t kSeed = 195948557;

  /// Ages and moves the live particles by dt, then, while `emitter` is given
  /// (the throttle is held), spawns one particle per kSpawnInterval of held
  /// time into free slots. Without an emitter the spawn time is forgotten.
  void update(float dt, const std::optional<ExhaustEmitter>& emitter);

  /// Every particle dead and no spawn time pending (the random sequence goes
  /// on where it was).
  void clear();

  /// translate(position) × scale(size) of every visible particle in pool
  /// order, written to the front of `matrices`; returns how many.
  std::size_t instanceMatrices(std::array<glm::mat4, kPoolSize>& matrices) const;

  const std::array<ExhaustParticle, kPoolSize>& getParticles() const { return mParticles; }
  float getSpawnTimer() const { return mSpawnTimer; }
  std::size_t liveCount() const;

private:
  /// Uniform in [a, b) from the top 24 bits of one 32-bit draw, so the
  /// sequence does not depend on the standard library's distributions.
  float uniform(float a, float b);
  void spawn(ExhaustParticle& particle, const ExhaustEmitter& emitter);

  std::array<ExhaustParticle, kPoolSize> mParticles{};
  float mSpawnTimer = 0.0f;
  std::mt19937 mRandom{kSeed};
};

} // namespace tarvik
