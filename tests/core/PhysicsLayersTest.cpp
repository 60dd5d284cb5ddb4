/*
 * Checks the rules that tell Jolt which bodies may touch, first between object layers and then
 * between an object layer and a broad phase layer. Static bodies meet only dynamic ones, which
 * spares the engine pairs that cannot move. The two filters have to agree, since a pair dropped in
 * the broad phase never reaches the finer test.
 */
#include "physics/Layers.hpp"

#include <gtest/gtest.h>

namespace ovra {
namespace {

// A value the filters have no rule for, used to pin their fallback.
constexpr JPH::ObjectLayer kUnknownLayer = 2;

TEST(PhysicsLayers, EachObjectLayerHasItsOwnBroadPhaseLayer) {
  const BroadPhaseLayerInterfaceImpl layers;
  EXPECT_EQ(layers.GetNumBroadPhaseLayers(), 2u);
  EXPECT_EQ(layers.GetBroadPhaseLayer(ObjectLayers::kStatic), BroadPhaseLayers::kStatic);
  EXPECT_EQ(layers.GetBroadPhaseLayer(ObjectLayers::kDynamic), BroadPhaseLayers::kDynamic);
  // Jolt counts these layers from zero, so the values must stay below the reported number, 2.
  EXPECT_EQ(static_cast<JPH::BroadPhaseLayer::Type>(BroadPhaseLayers::kStatic), 0);
  EXPECT_EQ(static_cast<JPH::BroadPhaseLayer::Type>(BroadPhaseLayers::kDynamic), 1);
}

struct PairCase {
  JPH::ObjectLayer first;
  JPH::ObjectLayer second;
  bool collides;
};

TEST(PhysicsLayers, ObjectLayerPairs) {
  const ObjectLayerPairFilterImpl filter;
  // The first layer picks the rule, so the table is not symmetric: dynamic against unknown
  // collides, unknown against dynamic does not.
  const PairCase cases[] = {
      {ObjectLayers::kStatic, ObjectLayers::kStatic, false},
      {ObjectLayers::kStatic, ObjectLayers::kDynamic, true},
      {ObjectLayers::kDynamic, ObjectLayers::kStatic, true},
      {ObjectLayers::kDynamic, ObjectLayers::kDynamic, true},
      {ObjectLayers::kStatic, kUnknownLayer, false},
      {ObjectLayers::kDynamic, kUnknownLayer, true},
      {kUnknownLayer, ObjectLayers::kStatic, false},
      {kUnknownLayer, ObjectLayers::kDynamic, false},
  };
  for (const PairCase& c : cases) {
    EXPECT_EQ(filter.ShouldCollide(c.first, c.second), c.collides) << c.first << " vs " << c.second;
  }
}

struct BroadPhaseCase {
  JPH::ObjectLayer layer;
  JPH::BroadPhaseLayer broadPhase;
  bool collides;
};

TEST(PhysicsLayers, ObjectLayerAgainstBroadPhaseLayers) {
  const ObjectVsBroadPhaseLayerFilterImpl filter;
  const BroadPhaseCase cases[] = {
      {ObjectLayers::kStatic, BroadPhaseLayers::kStatic, false},
      {ObjectLayers::kStatic, BroadPhaseLayers::kDynamic, true},
      {ObjectLayers::kDynamic, BroadPhaseLayers::kStatic, true},
      {ObjectLayers::kDynamic, BroadPhaseLayers::kDynamic, true},
      {kUnknownLayer, BroadPhaseLayers::kStatic, false},
      {kUnknownLayer, BroadPhaseLayers::kDynamic, false},
  };
  for (const BroadPhaseCase& c : cases) {
    // The layer's raw type is a byte, which a stream would print as a character; hence the cast to
    // int.
    EXPECT_EQ(filter.ShouldCollide(c.layer, c.broadPhase), c.collides)
        << c.layer << " vs broad phase " << static_cast<int>(static_cast<JPH::BroadPhaseLayer::Type>(c.broadPhase));
  }
}

} // namespace
} // namespace ovra
