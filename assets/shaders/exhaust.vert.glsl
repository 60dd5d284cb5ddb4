#version 460
// Exhaust puffs: one cube per instance, placed by the instance matrix.

#include "include/camera.glsl"
#include "include/lit_push.glsl"

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;
layout(location = 3) in mat4 inInstance; // locations 3 to 6

layout(location = 0) out vec3 outWorldPosition;
layout(location = 1) out vec3 outNormal;

void main() {
    mat4 model = inInstance * push.model;
    vec4 world = model * vec4(inPosition, 1.0);
    outWorldPosition = world.xyz;
    outNormal = mat3(model) * inNormal; // uniform scale only
    gl_Position = camera.projection * camera.view * world;
}
