#version 460
// Meshes with the standard vertex, placed by the model matrix of the push block.

#include "include/camera.glsl"

layout(push_constant) uniform Push {
    mat4 model;
    vec4 colour;
    vec4 lighting;
    int unlit;
    int textured;
} push;

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

layout(location = 0) out vec3 outWorldPosition;
layout(location = 1) out vec3 outNormal;
layout(location = 2) out vec2 outTexCoord;

void main() {
    vec4 world = push.model * vec4(inPosition, 1.0);
    outWorldPosition = world.xyz;
    // The models are scaled uniformly, so the model matrix turns normals too.
    outNormal = mat3(push.model) * inNormal;
    outTexCoord = inTexCoord;
    gl_Position = camera.projection * camera.view * world;
}
