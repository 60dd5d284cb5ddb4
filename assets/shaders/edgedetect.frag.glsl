#version 460
// Depth-edge outlines. The depth buffer is turned back into inverse view
// distance relative to the near plane (near / z, 1 at the near plane, towards
// 0 far away). That quantity changes linearly across the screen on any flat
// surface, so its Laplacian is zero on ground seen at a grazing angle and only
// silhouettes and sharp creases exceed the threshold. Because a fixed jump in
// near / z is a large distance far away, outlines thin out with distance.
//
// mode 0: the game's soft outlines, faded in over one threshold width.
// mode 1: the debug view's hard outlines, every pixel above the threshold.

layout(set = 0, binding = 0) uniform sampler2D depthImage;

layout(push_constant) uniform Push {
    vec4 edgeColor;
    float threshold;
    uint mode;
    float nearPlane;
    float farPlane;
} push;

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColor;

// near / z for stored depths d of the Vulkan perspective (depth 0 at near,
// 1 at far): z = near * far / (far - d * (far - near)).
vec4 inverseDistance(vec4 d) {
    float far = max(push.farPlane, 1e-6);
    return (far - d * (far - push.nearPlane)) / far;
}

void main() {
    ivec2 size = textureSize(depthImage, 0);
    vec2 texel = 1.0 / vec2(size);
    // The five taps of the Laplacian from two gathers, the 2 x 2 blocks
    // whose corners meet at the pixel's upper-left and lower-right corners
    // (the edge of the image repeats its last pixels, as the sampler clamps):
    // a = (x-1, y), (x, y), (x, y-1), (x-1, y-1); b = (x, y+1), (x+1, y+1), (x+1, y), (x, y).
    vec2 centre = gl_FragCoord.xy * texel;
    vec4 a = inverseDistance(textureGather(depthImage, centre - 0.5 * texel, 0));
    vec4 b = inverseDistance(textureGather(depthImage, centre + 0.5 * texel, 0));
    float laplacian = a.x + a.z + b.x + b.z - 4.0 * a.y;
    float edge = abs(laplacian);
    float threshold = max(push.threshold, 1e-9);
    float alpha = push.mode == 1u ? step(threshold, edge) : smoothstep(threshold, 2.0 * threshold, edge);
    outColor = vec4(push.edgeColor.rgb, push.edgeColor.a * alpha);
}
