#version 460
// A tree instance: the mesh vertex placed by the per-instance matrix (locations
// 3 to 6) after the push block's model matrix (the identity for the forest).
// Outputs what phong.frag.glsl reads.

#include "include/camera.glsl"
#include "include/lit_surface.glsl"
#include "include/lit_push.glsl"

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;
layout(location = 3) in mat4 inInstance;

void main() {
    mat4 model = inInstance * push.model;
    vec4 world = model * vec4(inPosition, 1.0);
    // Rotation and uniform scale only: the upper 3 x 3 turns normals correctly.
    writeLitSurface(world.xyz, mat3(model) * inNormal, inTexCoord);
    gl_Position = camera.projection * camera.view * world;
}
