// Keeps the camera's focus (the car) in sight through what stands in the way:
// surfaces near the line from the eye to the focus, or right in front of the
// eye, are thinned out with an ordered dither, so the car shows through a
// tree between it and the camera instead of vanishing behind it. Needs the
// camera block (include/camera.glsl).
#ifndef VIEW_FADE_GLSL
#define VIEW_FADE_GLSL

// Surfaces closer to the eye than this fade entirely (metres).
const float kViewFadeNear = 1.5;

// 4 x 4 Bayer matrix: the order in which a block of pixels is thinned out.
float viewFadeThreshold(vec2 pixel) {
    const float bayer[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,
                                      3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
    ivec2 cell = ivec2(mod(pixel, 4.0));
    return (bayer[cell.y * 4 + cell.x] + 0.5) / 16.0;
}

// True where the fragment at `world` is dithered away. `focus.xyz` is the
// point to keep in sight and `focus.w` the radius of the clear tube around
// the line of sight; a radius of 0 turns the fade off.
bool viewFadeHides(vec3 world, vec4 focus, vec2 pixel) {
    if (focus.w <= 0.0) {
        return false;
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
    float fade = max(tube, near);
    return fade > viewFadeThreshold(pixel);
}

#endif
