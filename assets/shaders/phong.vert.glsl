#version 460
// Meshes with the standard vertex, placed by the model matrix of the push block.

#include "include/camera.glsl"
#include "include/lit_surface.glsl"
#include "include/lit_push.glsl"

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

void main() {
    vec4 world = push.model * vec4(inPosition, 1.0);
    // The models are scaled uniformly, so the model matrix turns normals too.
    writeLitSurface(world.xyz, mat3(push.model) * inNormal, inTexCoord);
    gl_Position = camera.projection * camera.view * world;
}
