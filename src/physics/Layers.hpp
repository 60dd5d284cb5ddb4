#pragma once
// Collision layers of the physics world and the filters that decide which
// layers meet. Bodies that never move (terrain, tree trunks) go into the
// static layer, everything that moves (chassis, wheels) into the dynamic one.
// Static bodies are never tested against each other: that is what keeps a
// forest of trunks standing on the terrain free of cost.

#include <Jolt/Jolt.h>

#include <Jolt/Physics/Collision/BroadPhase/BroadPhaseLayer.h>
#include <Jolt/Physics/Collision/ObjectLayer.h>

#include <array>
#include <cstdint>

namespace ovra {

namespace ObjectLayers {
inline constexpr JPH::ObjectLayer kStatic = 0;
inline constexpr JPH::ObjectLayer kDynamic = 1;
inline constexpr JPH::uint kCount = 2;
} // namespace ObjectLayers

namespace BroadPhaseLayers {
inline constexpr JPH::BroadPhaseLayer kStatic{0};
inline constexpr JPH::BroadPhaseLayer kDynamic{1};
inline constexpr JPH::uint kCount = 2;
} // namespace BroadPhaseLayers

namespace {

/// Object layer → broad-phase layer: each object layer has a tree of its own.
class BroadPhaseLayerInterfaceImpl final : public JPH::BroadPhaseLayerInterface {
public:
  JPH::uint GetNumBroadPhaseLayers() const override { return BroadPhaseLayers::kCount; }

  JPH::BroadPhaseLayer GetBroadPhaseLayer(JPH::ObjectLayer layer) const override {
    JPH_ASSERT(layer < ObjectLayers::kCount);
    return mObjectToBroadPhase[layer];
  }

  // Jolt asks for the names only in profiling builds; we keep the query in
  // every build so the names can be shown and checked anywhere.
  const char* GetBroadPhaseLayerName(JPH::BroadPhaseLayer layer) const
#if defined(JPH_EXTERNAL_PROFILE) || defined(JPH_PROFILE_ENABLED)
      override
#endif
  {
    switch (static_cast<JPH::BroadPhaseLayer::Type>(layer)) {
    case static_cast<JPH::BroadPhaseLayer::Type>(BroadPhaseLayers::kStatic):
      return "STATIC";
    case static_cast<JPH::BroadPhaseLayer::Type>(BroadPhaseLayers::kDynamic):
      return "DYNAMIC";
    default:
      return "INVALID";
    }
  }

private:
  std::array<JPH::BroadPhaseLayer, ObjectLayers::kCount> mObjectToBroadPhase{BroadPhaseLayers::kStatic,
                                                                               BroadPhaseLayers::kDynamic};
};

/// May a body of this object layer touch anything in that broad-phase tree?
class ObjectVsBroadPhaseLayerFilterImpl final : public JPH::ObjectVsBroadPhaseLayerFilter {
public:
  bool ShouldCollide(JPH::ObjectLayer layer, JPH::BroadPhaseLayer broadPhaseLayer) const override {
    switch (layer) {
    case ObjectLayers::kDynamic:
      return true;
    case ObjectLayers::kStatic:
      return broadPhaseLayer == BroadPhaseLayers::kDynamic;
    default:
      return false;
    }
  }
};

/// May bodies of these two object layers touch?
class ObjectLayerPairFilterImpl final : public JPH::ObjectLayerPairFilter {
public:
  bool ShouldCollide(JPH::ObjectLayer first, JPH::ObjectLayer second) const override {
    switch (first) {
    case ObjectLayers::kDynamic:
      return true;
    case ObjectLayers::kStatic:
      return second == ObjectLayers::kDynamic;
    default:
      return false;
    }
  }
};

} // namespace
} // namespace ovra
