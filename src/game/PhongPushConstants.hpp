#pragma once
// The push-constant block of the phong-lit pipelines (the car and the exhaust
// puffs), read by both stages.

#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

struct PhongPushConstants {
  glm::mat4 model{1.0f};
  glm::vec4 colour{1.0f};
  glm::vec4 lighting{0.0f}; ///< ambient, diffuse, specular strength, shininess
  int32_t unlit = 0;        ///< non-zero: plain colour, no lighting
  int32_t textured = 0;     ///< non-zero: colour × texture at set 1, binding 0
};
static_assert(sizeof(PhongPushConstants) == 104, "the phong shaders expect a 104-byte block");
