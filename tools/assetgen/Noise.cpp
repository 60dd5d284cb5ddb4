/*
 * Builds repeatable noise from integer hashes. hashInts scrambles a lattice point and seed,
 * hashUnit scales the result to a float, valueNoise blends the four hashed corners around a point,
 * and fbm layers valueNoise at doubling frequencies. These functions keep no state, so equal
 * arguments give equal results in whatever order they are called. Random is separate: each draw
 * advances its state, so its results depend on call order.
 */
#include "Noise.hpp"

#include <algorithm>
#include <cmath>

namespace assetgen {
namespace {

// Users first shift a 32-bit value right by 8. The remaining 24 bits fit a float exactly, so the
// largest result is 16777215/16777216 and 1 is never reached.
constexpr float kUnitScale = 1.0f / 16777216.0f; // 2^-24

// A period of zero or less turns wrapping off. C++ remainders keep the dividend's sign: -1 with
// period 4 gives -1, which is then lifted to 3.
std::int32_t wrap(std::int32_t v, int period) {
  if (period <= 0) {
    return v;
  }
  const std::int32_t m = v % period;
  return m < 0 ? m + period : m;
}

// Slope and curvature are zero at 0 and 1, so neighbouring cells join without visible creases.
float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

} // namespace

std::uint32_t hashInts(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B9u;
  h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
  h = (h << 13) | (h >> 19);
  h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
  // lowbias32 finaliser
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

float hashUnit(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  return static_cast<float>(hashInts(x, y, seed) >> 8) * kUnitScale;
}

float valueNoise(float x, float y, std::uint32_t seed, int period) { return valueNoise(x, y, seed, period, period); }

float valueNoise(float x, float y, std::uint32_t seed, int periodX, int periodY) {
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const auto ix = static_cast<std::int32_t>(fx);
  const auto iy = static_cast<std::int32_t>(fy);
  const float tx = fade(x - fx);
  const float ty = fade(y - fy);
  const std::int32_t x0 = wrap(ix, periodX);
  // The increment comes before the wrap: with period 4, cell 3 takes its right-hand corners from
  // column 0, which closes the tile.
  const std::int32_t x1 = wrap(ix + 1, periodX);
  const std::int32_t y0 = wrap(iy, periodY);
  const std::int32_t y1 = wrap(iy + 1, periodY);
  const float a = hashUnit(x0, y0, seed);
  const float b = hashUnit(x1, y0, seed);
  const float c = hashUnit(x0, y1, seed);
  const float d = hashUnit(x1, y1, seed);
  const float top = a + (b - a) * tx;
  const float bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

float fbm(float x, float y, std::uint32_t seed, int octaves, int period) {
  float sum = 0.0f;
  float weight = 1.0f;
  float total = 0.0f;
  float frequency = 1.0f;
  for (int i = 0; i < octaves; ++i) {
    // The period must grow with the frequency: a first period of 4 becomes 16 at octave 2, where
    // coordinates are scaled by 4.
    const int p = period > 0 ? period << i : 0;
    sum += weight * valueNoise(x * frequency, y * frequency, seed + 977u * static_cast<std::uint32_t>(i), p);
    total += weight;
    weight *= 0.5f;
    frequency *= 2.0f;
  }
  // Needs at least one octave, otherwise this is 0/0.
  return sum / total;
}

float smoothstep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

std::uint32_t Random::next() {
  mState += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = mState;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<std::uint32_t>(z >> 32);
}

float Random::unit() { return static_cast<float>(next() >> 8) * kUnitScale; }

float Random::range(float low, float high) { return low + (high - low) * unit(); }

} // namespace assetgen
