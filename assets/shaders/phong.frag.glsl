#version 460
// Blinn-Phong shading by the scene's sun and point light; the sun's light
// goes through the same cascaded shadow lookup as the terrain's, so the car
// darkens in a tree's shadow and the trees in the hills'. The push block's
// lighting holds the ambient, diffuse and specular strengths and the
// shininess; the surface colour is the push colour, times the texture when
// `textured` is set.

#include "include/camera.glsl"
#include "include/lights.glsl"
#include "include/display.glsl"
#include "include/view_fade.glsl"
#include "include/shadow.glsl"

layout(set = 1, binding = 0) uniform sampler2D baseColour;

#include "include/lit_push.glsl"

layout(location = 0) in vec3 inWorldPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;
layout(location = 3) in vec3 inShadow0;
layout(location = 4) in vec3 inShadow1;
layout(location = 5) in vec3 inShadow2;
layout(location = 6) in float inViewDepth;
layout(location = 7) flat in vec3 inToSun;

layout(location = 0) out vec4 outColor;

// Light from the sky on surfaces facing up, less from the ground below; the
// ambient strength scales it.
const vec3 kSkyLight = vec3(3.2, 3.4, 4.0);
const vec3 kGroundLight = vec3(1.6, 1.5, 1.3);

vec3 shade(vec3 albedo, vec3 normal, vec3 toLight, vec3 toEye, vec3 light) {
    float diffuse = max(dot(normal, toLight), 0.0);
    vec3 halfway = normalize(toLight + toEye);
    float specular = diffuse > 0.0 ? pow(max(dot(normal, halfway), 0.0), push.lighting.w) : 0.0;
    return light * (albedo * push.lighting.y * diffuse + push.lighting.z * specular);
}

void main() {
    // The view fade, whole or in two parts (ViewFadePart): the faded part
    // keeps its dithered-away pixels in the depth buffer, with alpha 0.
    float fade = viewFadeAmount(inWorldPosition, push.viewFade);
    bool hidden = fade > viewFadeThreshold(gl_FragCoord.xy);
    if ((push.viewFadePart == 1 && fade > 0.0) || (push.viewFadePart == 2 && fade <= 0.0) ||
        (push.viewFadePart != 2 && hidden)) {
        discard;
    }
    // The faded part's holes: depth only.
    float alpha = push.viewFadePart == 2 ? (hidden ? 0.0 : 1.0) : push.colour.a;
    vec3 albedo = push.colour.rgb;
    if (push.textured != 0) {
        // The texture holds display-encoded colour in a UNORM image.
        albedo *= decodeFromDisplay(texture(baseColour, inTexCoord).rgb);
    }
    vec3 colour = albedo;
    if (push.unlit == 0) {
        vec3 normal = normalize(inNormal);
        vec3 toEye = normalize(camera.position.xyz - inWorldPosition);
        vec3 ambient = push.lighting.x * mix(kGroundLight, kSkyLight, 0.5 + 0.5 * normal.y);
        colour = albedo * ambient;
        float sunLit = dot(normal, inToSun) > 0.0 ? sunShadow(inShadow0, inShadow1, inShadow2, inViewDepth) : 1.0;
        colour += shade(albedo, normal, inToSun, toEye, sun.color.rgb * sunLit);
        vec3 toPoint = point.position.xyz - inWorldPosition;
        float distance = length(toPoint);
        float falloff = 1.0 / (point.attenuation.x + point.attenuation.y * distance +
                               point.attenuation.z * distance * distance);
        colour += shade(albedo, normal, toPoint / max(distance, 1e-4), toEye, point.color.rgb * falloff);
    }
    outColor = vec4(encodeForDisplay(colour), alpha);
}
