/*
 * Checks the order of operations in an object's model matrix, and that an object adds a debug draw
 * to the caller's list only when it has geometry.
 */
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "scene/GameObject.hpp"
#include "scene/Geometry.hpp"

namespace ovra {
namespace {

TEST(GameObject, ModelMatrixScalesThenRotatesThenTranslates) {
  EXPECT_EQ(modelMatrix(Transform{}), glm::mat4(1.0f));
  const Transform t{.position = {10, 0, 0},
                    .scale = {2, 1, 1},
                    .rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))};
  // The point (1, 0, 0) scales to (2, 0, 0), turns to (0, 0, -2) and moves to (10, 0, -2).
  // Rotating before scaling would give z = -1.
  const glm::vec4 p = modelMatrix(t) * glm::vec4(1, 0, 0, 1);
  EXPECT_NEAR(p.x, 10.0f, 1e-5f);
  EXPECT_NEAR(p.y, 0.0f, 1e-5f);
  EXPECT_NEAR(p.z, -2.0f, 1e-5f);
}

TEST(GameObject, DebugDrawsOnlyWithGeometry) {
  GameObject empty({.name = "Empty"});
  std::vector<DebugDraw> draws;
  empty.collectDebugDraws(draws);
  EXPECT_TRUE(draws.empty());

  auto cube = std::make_shared<Geometry>(createCube());
  GameObject withMesh({.geometry = cube, .name = "Cube", .transform = {.position = {1, 2, 3}}});
  withMesh.collectDebugDraws(draws);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].geometry, cube.get());
  // Column 3 of the matrix holds the translation.
  EXPECT_EQ(draws[0].model[3], glm::vec4(1, 2, 3, 1));
}

} // namespace
} // namespace ovra
