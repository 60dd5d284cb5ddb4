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
    // One gather per pixel. Each pixel of a 2 x 2 quad gathers the 2 x 2
    // block on its outer corner (the top-left pixel the block up and to the
    // left of it, and so on): that holds its own depth and its outer
    // neighbours across and down; the inner ones are its quad partners' own
    // depths, which the fine derivatives hand over. Depths beyond the middle
    // of the range lie within a factor of two of each other, so those
    // differences, and the partners' depths rebuilt from them, are exact. The
    // edge of the image repeats its last pixels, as the sampler clamps.
    //
    // Odd columns and rows by halving the pixel centres (n + 0.5): the
    // fraction is 0.25 for even n and 0.75 for odd, exactly, and stays in
    // floating point (a conversion to integers is done lane by lane).
    bool right = fract(0.5 * gl_FragCoord.x) > 0.5;
    bool bottom = fract(0.5 * gl_FragCoord.y) > 0.5;
    vec2 outward = vec2(right ? 0.5 : -0.5, bottom ? 0.5 : -0.5);
    // Gathered: x = (left, lower row), y = (right, lower), z = (right, upper), w = (left, upper),
    // rows counted downwards as the image's.
    vec4 g = textureGather(depthImage, gl_FragCoord.xy * texel + outward * texel, 0);
    float centre = right ? (bottom ? g.w : g.x) : (bottom ? g.z : g.y);
    float across = right ? (bottom ? g.z : g.y) : (bottom ? g.w : g.x);
    float vertical = right ? (bottom ? g.x : g.w) : (bottom ? g.y : g.z);
    float dx = dFdxFine(centre);
    float dy = dFdyFine(centre);
    float partnerX = right ? centre - dx : centre + dx;
    float partnerY = bottom ? centre - dy : centre + dy;
    float leftDepth = right ? partnerX : across;
    float rightDepth = right ? across : partnerX;
    float upDepth = bottom ? partnerY : vertical;
    float downDepth = bottom ? vertical : partnerY;
    vec4 ring = inverseDistance(vec4(leftDepth, upDepth, downDepth, rightDepth));
    float laplacian = ring.x + ring.y + ring.z + ring.w - 4.0 * inverseDistance(vec4(centre)).x;
    float edge = abs(laplacian);
    float threshold = max(push.threshold, 1e-9);
    float alpha = push.mode == 1u ? step(threshold, edge) : smoothstep(threshold, 2.0 * threshold, edge);
    outColor = vec4(push.edgeColor.rgb, push.edgeColor.a * alpha);
}
