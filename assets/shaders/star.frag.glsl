#version 460
// The star: its colour lit by the sun from either side, with a warm glow so it
// stays bright in shade.

#include "include/camera.glsl"
#include "include/lights.glsl"
#include "include/display.glsl"

layout(push_constant) uniform Push {
    mat4 model;
    vec4 colour;
} push;

layout(location = 0) in vec3 inWorldPosition;
layout(location = 1) in vec3 inNormal;

layout(location = 0) out vec4 outColor;

void main() {
    vec3 normal = normalize(inNormal);
    vec3 toEye = normalize(camera.position.xyz - inWorldPosition);
    // Two-sided: the star is drawn without culling.
    if (dot(normal, toEye) < 0.0) {
        normal = -normal;
    }
    vec3 toSun = -normalize(sun.direction.xyz);
    float diffuse = max(dot(normal, toSun), 0.0);
    vec3 halfway = normalize(toSun + toEye);
    float specular = pow(max(dot(normal, halfway), 0.0), 24.0);
    vec3 colour = push.colour.rgb * (0.55 + 0.6 * diffuse) + sun.color.rgb * specular * 0.5;
    outColor = vec4(encodeForDisplay(colour), 1.0);
}
