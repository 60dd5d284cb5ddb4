#version 460
// The checkpoint beam: a unit tube scaled into a tall column by the model matrix.

#include "include/camera.glsl"

layout(push_constant) uniform Push {
    mat4 model;
    vec4 colour;
} push;

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

layout(location = 0) out vec3 outWorldPosition;
layout(location = 1) out vec3 outNormal;
layout(location = 2) out float outHeight; // 0 at the foot, 1 at the top

void main() {
    vec4 world = push.model * vec4(inPosition, 1.0);
    outWorldPosition = world.xyz;
    outNormal = normalize(mat3(push.model) * inNormal);
    outHeight = inTexCoord.y;
    gl_Position = camera.projection * camera.view * world;
}
