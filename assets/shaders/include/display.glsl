// The swapchain is UNORM, so shaders write display-encoded colour themselves,
// and textures stored display-encoded in UNORM images are decoded by hand.
#ifndef DISPLAY_GLSL
#define DISPLAY_GLSL

vec3 encodeForDisplay(vec3 linear) {
    return pow(linear, vec3(1.0 / 2.2));
}

vec3 decodeFromDisplay(vec3 encoded) {
    return pow(encoded, vec3(2.2));
}

#endif
