// The push-constant block of the lit objects (the car, its ghost, the trees
// and the exhaust puffs), as PhongPushConstants in scene/MeshPipeline.hpp
// lays it out: 128 bytes, read by both stages.
#ifndef LIT_PUSH_GLSL
#define LIT_PUSH_GLSL

layout(push_constant) uniform Push {
    mat4 model;
    vec4 colour;
    vec4 lighting; // ambient, diffuse, specular strength, shininess
    int unlit;     // non-zero: plain colour, no lighting
    int textured;  // non-zero: colour times the texture at set 1, binding 0
    int viewFadePart; // 0 whole, 1 unfaded part only, 2 faded part only (ViewFadePart)
    vec4 viewFade; // focus point and clear radius (include/view_fade.glsl); radius 0: off
} push;

#endif
