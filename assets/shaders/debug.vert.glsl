#version 460
// The debug renderer's vertex stage: world-space normal, texture coordinate
// and view distance for the diagnostic views.

#include "include/camera.glsl"

layout(push_constant) uniform Push {
    mat4 model;
    vec4 color;
    int mode;
    int objectIndex;
} push;

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

layout(location = 0) out vec3 outNormal;
layout(location = 1) out vec2 outTexCoord;
layout(location = 2) out float outViewDepth;

void main() {
    vec4 world = push.model * vec4(inPosition, 1.0);
    vec4 viewPosition = camera.view * world;
    // The inverse transpose keeps normals perpendicular under non-uniform scale.
    outNormal = normalize(transpose(inverse(mat3(push.model))) * inNormal);
    outTexCoord = inTexCoord;
    outViewDepth = -viewPosition.z;
    gl_Position = camera.projection * viewPosition;
}
