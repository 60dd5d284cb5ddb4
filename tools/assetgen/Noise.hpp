#pragma once
// Deterministic randomness for the generator: integer hashes, a small
// generator and lattice value noise. Nothing here depends on the standard
// library's distributions, whose results differ between implementations.

#include <cstdint>

namespace assetgen {

/// Mixes two lattice coordinates and a seed into 32 well-spread bits.
std::uint32_t hashInts(std::int32_t x, std::int32_t y, std::uint32_t seed);

/// hashInts scaled to [0, 1).
float hashUnit(std::int32_t x, std::int32_t y, std::uint32_t seed);

/// Smooth value noise in [0, 1]. With a period p > 0 the lattice wraps every p
/// units in both directions, so a texture spanning p units tiles seamlessly.
float valueNoise(float x, float y, std::uint32_t seed, int period = 0);
/// valueNoise with separate periods along x and y.
float valueNoise(float x, float y, std::uint32_t seed, int periodX, int periodY);

/// Sum of `octaves` value-noise layers, each at twice the frequency and half
/// the weight of the previous one, normalised to [0, 1]. A period applies to
/// the first octave and doubles with the frequency.
float fbm(float x, float y, std::uint32_t seed, int octaves, int period = 0);

float smoothstep(float edge0, float edge1, float x);

/// A seeded sequence of pseudo-random numbers (SplitMix64).
class Random {
public:
  explicit Random(std::uint64_t seed) : mState(seed) {}

  std::uint32_t next();
  /// Uniform in [0, 1).
  float unit();
  /// Uniform in [low, high).
  float range(float low, float high);

private:
  std::uint64_t mState;
};

} // namespace assetgen
