#pragma once
// The ground the car drives on: one static heightfield body built from the
// same 16-bit heightmap pixels that the terrain renderer displaces with, over
// the world square of base/World.hpp.

#include <Jolt/Jolt.h>

#include <Jolt/Physics/Body/BodyID.h>
#include <Jolt/Physics/Collision/Shape/Shape.h>

#include <cstdint>
#include <vector>

namespace ovra {

class Physics;

/// The n × n row-major height samples (metres) for a width × height image of
/// 16-bit pixels, with n = width. When the image has fewer rows than
/// columns, the missing rows repeat the last image row, the way the renderer's
/// clamp-to-edge sampler extends an image, so the ground stays continuous
/// and nothing past the pixel data is read. Expects pixels != nullptr and
/// width, height > 0.
std::vector<float> heightSamplesFromPixels(const std::uint16_t* pixels, int width, int height);

/// Owner of the terrain's static heightfield body in a physics world.
class TerrainPhysics {
public:
  /// The world must outlive this object.
  explicit TerrainPhysics(Physics* physics);
  ~TerrainPhysics();
  TerrainPhysics(const TerrainPhysics&) = delete;
  TerrainPhysics& operator=(const TerrainPhysics&) = delete;

  /// Builds the body from row-major 16-bit greyscale pixels, replacing the
  /// current body on success. On any failure the error is logged and the
  /// current body (if any) stays as it was.
  void createBody(const std::uint16_t* pixels, int width, int height);

  /// The heightfield body; invalid while there is none.
  JPH::BodyID getBodyId() const { return mBodyId; }
  /// Samples per side of the current body (0 while there is none).
  std::uint32_t getSampleCount() const { return mSampleCount; }
  /// Height samples of the current body in metres, row-major.
  const std::vector<float>& getHeightSamples() const { return mHeightSamples; }

private:
  Physics* mPhysics;
  JPH::BodyID mBodyId;
  JPH::Ref<JPH::Shape> mShape;
  std::vector<float> mHeightSamples;
  std::uint32_t mSampleCount = 0;
};

} // namespace ovra
