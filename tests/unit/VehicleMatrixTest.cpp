#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "game/world/Vehicle.hpp"

using namespace tarvik;

namespace {

constexpr float kEpsilon = 1e-5f;

void expectNear(glm::vec3 actual, glm::vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, kEpsilon);
  EXPECT_NEAR(actual.y, expected.y, kEpsilon);
  EXPECT_NEAR(actual.z, expected.z, kEpsilon);
}

glm::vec3 apply(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

/// A wheel body as the physics creates it: its cylinder axis laid along X.
const glm::quat kWheelAtRest = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));

TEST(VehicleBodyMatrix, OffsetsTheModelAndScalesIt) {
  const ovra::Transform chassis{.position = {10, 2, -5},
                                .scale = {7, 7, 7}, // not used
                                .rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))};
  const glm::mat4 m = vehicleBodyMatrix(chassis);
  // The model origin sits below and slightly ahead of the chassis centre;
  // "ahead" is +Z turned by 90° about Y, i.e. +X.
  expectNear(apply(m, {0, 0, 0}), {10.0f + 0.021f, 2.0f - 0.825f, -5.0f});
  // One model unit is 1.5 m.
  expectNear(apply(m, {0, 1, 0}) - apply(m, {0, 0, 0}), {0, 1.5f, 0});
  expectNear(apply(m, {0, 0, 1}) - apply(m, {0, 0, 0}), {1.5f, 0, 0});
}

TEST(VehicleWheelMatrix, PutsTheWheelNodeOnTheWheelBodyLiftedAndScaled) {
  const glm::vec3 node{-0.6f, 0.2f, 1.0f};
  const glm::mat4 nodeMatrix = glm::translate(glm::mat4(1.0f), node);
  const glm::vec3 body{3, 4, 5};
  const glm::mat4 m = vehicleWheelMatrix(body, kWheelAtRest, nodeMatrix);
  // The wheel's centre in the file lands 0.15 above the wheel body.
  expectNear(apply(m, node), body + glm::vec3(0, 0.15f, 0));
  // At rest the mesh keeps its orientation: its axle stays along X and the
  // tyre's top stays up, 1.5 times larger.
  expectNear(apply(m, node + glm::vec3(0.1f, 0, 0)) - apply(m, node), {0.15f, 0, 0});
  expectNear(apply(m, node + glm::vec3(0, 0.2f, 0)) - apply(m, node), {0, 0.3f, 0});
}

TEST(VehicleWheelMatrix, FollowsTheWheelBodysSpinAndKeepsTheNodeRotation) {
  // A node turned half way round Y (a wheel mirrored to the other side).
  const glm::vec3 node{0.6f, 0.2f, -1.0f};
  const glm::mat4 nodeMatrix = glm::translate(glm::mat4(1.0f), node) *
                               glm::rotate(glm::mat4(1.0f), glm::radians(180.0f), glm::vec3(0, 1, 0));
  const glm::quat spin = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
  const glm::mat4 m = vehicleWheelMatrix({0, 0, 0}, spin * kWheelAtRest, nodeMatrix);
  expectNear(apply(m, node), {0, 0.15f, 0});
  // A point 0.2 above the hub in the mesh's own frame: the node rotation
  // keeps it above, then a quarter turn about the axle carries it forward.
  const glm::vec3 top = apply(nodeMatrix, {0, 0.2f, 0});
  expectNear(apply(m, top) - apply(m, node), {0, 0, 0.3f});
}

} // namespace
