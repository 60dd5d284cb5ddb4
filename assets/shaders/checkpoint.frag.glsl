#version 460
// A translucent golden beam: brightest along its silhouette, where the eye
// looks through the most glowing wall, and fading out towards the sky.

#include "include/camera.glsl"
#include "include/display.glsl"

layout(push_constant) uniform Push {
    mat4 model;
    vec4 colour;
} push;

layout(location = 0) in vec3 inWorldPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in float inHeight;

layout(location = 0) out vec4 outColor;

const float kFadeHeight = 0.25; // fraction of the beam over which it fades out

void main() {
    vec3 toEye = normalize(camera.position.xyz - inWorldPosition);
    float facing = abs(dot(normalize(inNormal), toEye));
    float rim = 1.0 - facing;
    float fade = 1.0 - smoothstep(0.0, kFadeHeight, inHeight);
    vec3 colour = push.colour.rgb * (0.8 + 0.6 * rim);
    float alpha = clamp(push.colour.a * (0.6 + 1.4 * rim * rim) * fade, 0.0, 1.0);
    outColor = vec4(encodeForDisplay(colour), alpha);
}
