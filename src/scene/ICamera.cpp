/*
 * Builds the view and projection matrices and packs them, with their inverses, into the record the
 * shaders read. Matrices are indexed column first, so p[3][2] is column 3, row 2.
 */
#include "scene/ICamera.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace ovra {

namespace {
constexpr float kDegreesToRadians = 0.017453292f;
}

glm::mat4 vulkanPerspective(float fovDegrees, float aspect, float near, float far) {
  const float t = std::tan(fovDegrees * kDegreesToRadians * 0.5f);
  glm::mat4 p(0.0f);
  p[0][0] = 1.0f / (aspect * t);
  p[1][1] = -1.0f / t;
  // This and p[3][2] map depth to 0..1 after the divide by w = -z. With near 1 and far 5 both are
  // -1.25: z = -1 gives 0, and z = -5 gives 5 / 5 = 1.
  p[2][2] = far / (near - far);
  p[2][3] = -1.0f;
  p[3][2] = -(far * near) / (far - near);
  return p;
}

glm::mat4 lookAt(const glm::vec3& eye, const glm::vec3& centre) {
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  // The eye must differ from the centre and not lie straight above or below it, or a zero vector
  // is normalized.
  const glm::vec3 f = glm::normalize(centre - eye);
  const glm::vec3 s = glm::normalize(glm::cross(f, up));
  const glm::vec3 u = glm::cross(s, f);
  glm::mat4 view(1.0f);
  view[0][0] = s.x;
  view[1][0] = s.y;
  view[2][0] = s.z;
  view[0][1] = u.x;
  view[1][1] = u.y;
  view[2][1] = u.z;
  view[0][2] = -f.x;
  view[1][2] = -f.y;
  view[2][2] = -f.z;
  view[3][0] = -glm::dot(s, eye);
  view[3][1] = -glm::dot(u, eye);
  view[3][2] = glm::dot(f, eye);
  return view;
}

glm::vec3 directionFromAngles(float yaw, float pitch) {
  // The result has unit length; a yaw of pi/2 with pitch 0 looks along +x.
  return {std::cos(pitch) * std::sin(yaw), std::sin(pitch), -std::cos(pitch) * std::cos(yaw)};
}

CameraUniform ICamera::makeUniform(const glm::mat4& view, const glm::mat4& projection,
                                   const glm::vec3& position) const {
  CameraUniform uniform;
  uniform.view = view;
  uniform.projection = projection;
  uniform.inverseView = glm::inverse(view);
  uniform.inverseProjection = glm::inverse(projection);
  uniform.position = glm::vec4(position, 1.0f);
  uniform.near = mNear;
  uniform.far = mFar;
  return uniform;
}

} // namespace ovra
