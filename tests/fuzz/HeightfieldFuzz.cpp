// The terrain's ground over arbitrary 16-bit heightmaps and sizes: the
// height samples, the Jolt heightfield body built from them (and replaced
// by a second one), and the nearest-pixel ground heights at arbitrary
// points. Heights must stay within 0 to 60 metres, a body must exist only
// with samples that describe it, and no point may read outside the map.

#include <Jolt/Jolt.h>

#include <Jolt/Physics/Body/BodyInterface.h>
#include <Jolt/Physics/PhysicsSystem.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzSupport.hpp"
#include "game/course/GroundHeights.hpp"
#include "physics/Physics.hpp"
#include "physics/TerrainPhysics.hpp"

using namespace tarvik;

using namespace ovra;

namespace {

/// width x height pixels from the input's bytes, repeated; zeros without any.
std::vector<std::uint16_t> pixelsOf(std::span<const std::uint8_t> bytes, int width, int height) {
  std::vector<std::uint16_t> pixels(std::size_t(width) * std::size_t(height));
  for (std::size_t i = 0; i < pixels.size() && bytes.size() >= 2; ++i) {
    const std::size_t at = (2 * i) % (bytes.size() - 1);
    pixels[i] = static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
  }
  return pixels;
}

void checkBody(const TerrainPhysics& terrain, Physics& physics) {
  if (terrain.getBodyId().IsInvalid()) {
    FUZZ_CHECK(terrain.getSampleCount() == 0 && terrain.getHeightSamples().empty());
    return;
  }
  const std::size_t n = terrain.getSampleCount();
  FUZZ_CHECK(terrain.getHeightSamples().size() == n * n);
  FUZZ_CHECK(physics.getBodyInterface().IsAdded(terrain.getBodyId()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One world for the whole run, as the game has one; each input's terrain
  // leaves it empty again.
  static Physics physics;
  fuzz::Input input(data, size);
  // Up to 127 pixels a side: enough for every shape of map, small enough
  // that a run is not about allocating.
  const int width = input.i8();
  const int height = input.i8();
  const float points[4][2] = {{input.f32(), input.f32()}, {input.f32(), input.f32()},
                              {input.f32(), input.f32()}, {input.f32(), input.f32()}};
  const bool positive = width > 0 && height > 0;
  const std::vector<std::uint16_t> pixels =
      positive ? pixelsOf(input.rest(), width, height) : std::vector<std::uint16_t>{};

  if (positive) {
    const std::vector<float> samples = heightSamplesFromPixels(pixels.data(), width, height);
    FUZZ_CHECK(samples.size() == std::size_t(width) * std::size_t(width));
    for (const float sample : samples) {
      FUZZ_CHECK(sample >= 0.0f && sample <= kWorldMaxHeight);
    }

    const GroundHeights ground(pixels, width, height);
    for (const auto& point : points) {
      const float metres = ground.heightAt(point[0], point[1]);
      FUZZ_CHECK(metres >= 0.0f && metres <= kWorldMaxHeight);
    }
  }

  {
    TerrainPhysics terrain(&physics);
    // Negative and zero sizes and a missing pixel array must be refused.
    terrain.createBody(positive ? pixels.data() : nullptr, width, height);
    checkBody(terrain, physics);
    if (positive) {
      FUZZ_CHECK(terrain.getBodyId().IsInvalid() || terrain.getSampleCount() == std::uint32_t(width));
      // A second map replaces the first: the same pixels read the other way
      // round, so every row count meets every column count.
      const JPH::BodyID first = terrain.getBodyId();
      const std::vector<std::uint16_t> turned = pixelsOf(input.rest(), height, width);
      terrain.createBody(turned.data(), height, width);
      checkBody(terrain, physics);
      if (!first.IsInvalid() && first != terrain.getBodyId()) {
        FUZZ_CHECK(!physics.getBodyInterface().IsAdded(first));
      }
    }
  }
  FUZZ_CHECK(physics.getPhysicsSystem().GetNumBodies() == 0);
  return 0;
}
