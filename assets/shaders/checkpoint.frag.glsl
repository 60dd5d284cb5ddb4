#version 460
// A translucent golden beam: brightest along its silhouette, where the eye
// looks through the most glowing wall, and fading out towards the sky.

layout(set = 0, binding = 0) uniform Camera {
    mat4 view;
    mat4 projection;
    mat4 inverseView;
    mat4 inverseProjection;
    vec4 position;
    float near;
    float far;
} camera;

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
    // The swapchain is UNORM: encode for the display here.
    outColor = vec4(pow(colour, vec3(1.0 / 2.2)), alpha);
}
