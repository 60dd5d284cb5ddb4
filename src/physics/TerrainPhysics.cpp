#include "physics/TerrainPhysics.hpp"

#include <Jolt/Physics/Body/Body.h>
#include <Jolt/Physics/Body/BodyCreationSettings.h>
#include <Jolt/Physics/Body/BodyInterface.h>
#include <Jolt/Physics/Collision/Shape/HeightFieldShape.h>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

#include <spdlog/spdlog.h>

#include "base/World.hpp"
#include "physics/Layers.hpp"
#include "physics/Physics.hpp"

namespace ovra {
namespace {

// Jolt's defaults would be 2 and 8: larger blocks halve the per-block min/max
// table at the cost of a coarser early-out in collision queries.
constexpr JPH::uint32 kBlockSize = 4;
constexpr JPH::uint32 kBitsPerSample = 8;

} // namespace

std::vector<float> heightSamplesFromPixels(const std::uint16_t* pixels, int width, int height) {
  const auto n = static_cast<std::size_t>(width);
  const auto rows = static_cast<std::size_t>(height);
  std::vector<float> samples(n * n);
  for (std::size_t z = 0; z < n; ++z) {
    const std::uint16_t* row = pixels + std::min(z, rows - 1) * n;
    for (std::size_t x = 0; x < n; ++x) {
      samples[z * n + x] = heightFromPixel(row[x]);
    }
  }
  return samples;
}

TerrainPhysics::TerrainPhysics(Physics* physics) : mPhysics(physics) {}

TerrainPhysics::~TerrainPhysics() {
  if (!mBodyId.IsInvalid()) {
    JPH::BodyInterface& bodies = mPhysics->getBodyInterface();
    bodies.RemoveBody(mBodyId);
    bodies.DestroyBody(mBodyId);
  }
}

void TerrainPhysics::createBody(const std::uint16_t* pixels, int width, int height) {
  // Negative sizes are as meaningless as zero ones and would turn into huge
  // sample counts below.
  if (pixels == nullptr || width <= 0 || height <= 0) {
    spdlog::error("TerrainPhysics::createBody: Invalid parameters (pixels={}, width={}, height={})",
                  static_cast<const void*>(pixels), width, height);
    return;
  }
  const auto n = static_cast<std::uint32_t>(width);
  if (width != height) {
    spdlog::warn("TerrainPhysics: Heightmap is not square ({}x{}), using width ({}) as sample count", width, height,
                 n);
  }

  // The samples are committed only once the body exists, so after a failure
  // the members still describe the body that is in the world.
  std::vector<float> samples = heightSamplesFromPixels(pixels, width, height);
  const float spacing = kWorldExtent / static_cast<float>(n - 1);
  JPH::HeightFieldShapeSettings settings(samples.data(), JPH::Vec3(-kWorldHalfExtent, 0.0f, -kWorldHalfExtent),
                                         JPH::Vec3(spacing, 1.0f, spacing), n);
  settings.mBlockSize = kBlockSize;
  settings.mBitsPerSample = kBitsPerSample;
  const JPH::ShapeSettings::ShapeResult result = settings.Create();
  if (result.HasError()) {
    const JPH::String& error = result.GetError();
    spdlog::error("TerrainPhysics: Failed to create HeightFieldShape: {}",
                  std::string_view(error.data(), error.size()));
    return;
  }

  // The new body is created before the old one goes, so that a full world
  // (CreateBody returns null at the body limit) keeps its ground.
  JPH::BodyInterface& bodies = mPhysics->getBodyInterface();
  const JPH::BodyCreationSettings bodySettings(result.Get(), JPH::RVec3::sZero(), JPH::Quat::sIdentity(),
                                               JPH::EMotionType::Static, ObjectLayers::kStatic);
  JPH::Body* body = bodies.CreateBody(bodySettings);
  if (body == nullptr) {
    spdlog::error("TerrainPhysics: Failed to create the heightfield body (body limit reached?)");
    return;
  }
  if (!mBodyId.IsInvalid()) {
    bodies.RemoveBody(mBodyId);
    bodies.DestroyBody(mBodyId);
    mBodyId = JPH::BodyID();
  }
  mShape = result.Get();
  mHeightSamples = std::move(samples);
  mSampleCount = n;
  mBodyId = body->GetID();
  bodies.AddBody(mBodyId, JPH::EActivation::DontActivate);
}

} // namespace ovra
