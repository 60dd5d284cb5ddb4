// Keeps the camera's focus (the car) in sight through what stands in the way:
// surfaces near the line from the eye to the focus, or right in front of the
// eye, are thinned out with an ordered dither (a fragment is dithered away
// where viewFadeAmount exceeds viewFadeThreshold), so the car shows through a
// tree between it and the camera instead of vanishing behind it. Needs the
// camera block (include/camera.glsl).
#ifndef VIEW_FADE_GLSL
#define VIEW_FADE_GLSL

// Surfaces closer to the eye than this fade entirely (metres).
const float kViewFadeNear = 1.5;

// 4 x 4 Bayer matrix: the order in which a block of pixels is thinned out,
//    0  8  2 10
//   12  4 14  6
//    3 11  1  9
//   15  7 13  5
// built from the bits of the column and row, 8 (x0 xor y0) + 4 y0 +
// 2 (x1 xor y1) + y1, in floating point: no per-pixel table lookup or
// integer conversion, which the software rasterizer does lane by lane.
float viewFadeThreshold(vec2 pixel) {
    vec2 cell = floor(mod(pixel, 4.0));
    vec2 low = mod(cell, 2.0);
    vec2 high = floor(0.5 * cell);
    float order = 8.0 * abs(low.x - low.y) + 4.0 * low.y + 2.0 * abs(high.x - high.y) + high.y;
    return (order + 0.5) / 16.0;
}

// How much of the surface at `world` is thinned out, 0 (whole) to 1 (gone).
// `focus.xyz` is the point to keep in sight and `focus.w` the radius of the
// clear tube around the line of sight; a radius of 0 turns the fade off.
float viewFadeAmount(vec3 world, vec4 focus) {
    if (focus.w <= 0.0) {
        return 0.0;
    }
    vec3 eye = camera.position.xyz;
    vec3 sight = focus.xyz - eye;
    float along = dot(world - eye, sight) / max(dot(sight, sight), 1e-4);
    float offAxis = length(world - (eye + clamp(along, 0.0, 1.0) * sight));
    // Inside the tube and in front of the focus; nothing behind the car fades.
    float tube = (1.0 - smoothstep(focus.w, 1.5 * focus.w, offAxis)) * (1.0 - smoothstep(0.9, 1.0, along)) *
                 step(0.0, along);
    float near = 1.0 - smoothstep(0.5 * kViewFadeNear, kViewFadeNear, distance(world, eye));
    // The tube's core is clear; towards its rim the dither leaves more and
    // more of the surface, so the tree's outline stays readable.
    return max(tube, near);
}

#endif
