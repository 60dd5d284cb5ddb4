#version 460
// The checkpoint star, turned about its vertical axis by the angle in the
// push block's colour.w before the model matrix places it.

#include "include/camera.glsl"

layout(push_constant) uniform Push {
    mat4 model;
    vec4 colour; // rgb colour, w spin angle in radians
} push;

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

layout(location = 0) out vec3 outWorldPosition;
layout(location = 1) out vec3 outNormal;

void main() {
    float c = cos(push.colour.w);
    float s = sin(push.colour.w);
    // Rotation about +Y (columns of a column-major matrix).
    mat3 spin = mat3(c, 0.0, -s, 0.0, 1.0, 0.0, s, 0.0, c);
    vec4 world = push.model * vec4(spin * inPosition, 1.0);
    outWorldPosition = world.xyz;
    outNormal = mat3(push.model) * (spin * inNormal);
    gl_Position = camera.projection * camera.view * world;
}
