// The scene's lights (set 0, bindings 1 and 2): the sun, shining along
// `direction`, and one point light with its attenuation terms.
#ifndef LIGHTS_GLSL
#define LIGHTS_GLSL

layout(set = 0, binding = 1) uniform DirectionalLight {
    vec4 color;
    vec4 direction;
} sun;

layout(set = 0, binding = 2) uniform PointLight {
    vec4 color;
    vec4 position;
    vec4 attenuation; // constant, linear, quadratic
} point;

#endif
