#version 460
// Exhaust puffs: flat grey, lit by the sun with the push block's ambient,
// diffuse and specular strengths and shininess.

#include "include/camera.glsl"
#include "include/lights.glsl"
#include "include/display.glsl"
#include "include/lit_push.glsl"

layout(location = 0) in vec3 inWorldPosition;
layout(location = 1) in vec3 inNormal;

layout(location = 0) out vec4 outColor;

void main() {
    vec3 albedo = push.colour.rgb;
    vec3 colour = albedo;
    if (push.unlit == 0) {
        vec3 normal = normalize(inNormal);
        vec3 toSun = -normalize(sun.direction.xyz);
        vec3 toEye = normalize(camera.position.xyz - inWorldPosition);
        float diffuse = max(dot(normal, toSun), 0.0);
        float specular = diffuse > 0.0 ? pow(max(dot(normal, normalize(toSun + toEye)), 0.0), push.lighting.w) : 0.0;
        colour = albedo * (push.lighting.x + push.lighting.y * diffuse * sun.color.rgb) +
                 push.lighting.z * specular * sun.color.rgb;
    }
    outColor = vec4(encodeForDisplay(colour), push.colour.a);
}
