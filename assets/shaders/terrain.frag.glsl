#version 460
// Terrain colour: grass and dirt on flat ground, rock on slopes, blended by
// the surface normal (taken from the heightmap) and lit by the sun. The view
// mode selects the debug views.

#include "include/camera.glsl"
#include "include/lights.glsl"
#include "include/display.glsl"
#include "include/shadow.glsl"

layout(set = 1, binding = 2) uniform sampler2D frontTexture;
layout(set = 1, binding = 3) uniform sampler2D sideTexture;
layout(set = 1, binding = 4) uniform sampler2D upTexture;

layout(push_constant) uniform Push {
    int viewMode;
} push;

layout(location = 0) in vec3 inWorldPosition;
layout(location = 1) in vec2 inTexCoord;
layout(location = 2) in float inViewDepth;
layout(location = 3) in vec3 inNormal;
layout(location = 4) in vec3 inShadow0;
layout(location = 5) in vec3 inShadow1;
layout(location = 6) in vec3 inShadow2;
layout(location = 7) flat in vec3 inToSun;

layout(location = 0) out vec4 outColor;

const float kTextureScale = 0.125; // one texture repeat every 8 m
// Haze starts this far from the eye (metres) and thickens over kHazeDepth.
const float kHazeStart = 60.0;
const float kHazeDepth = 300.0;

// Below this weight a texture adds nothing visible and is not read at all: on
// the software rasterizer a skipped read is saved only when a whole block of
// pixels agrees, which it does over the wide flat and wide steep areas.
const float kMinWeight = 0.02;

// The mip level a projection's coordinates need, rounded to a whole level:
// one level is read instead of two (the driver skips the second level of a
// trilinear read when the level of detail has no fraction), and the repeat
// of a noisy texture hides the step between levels. The level is
// floor(log2(sqrt(footprint)) + 0.5) = floor((log2(footprint) + 1) / 2); with
// the footprint m 2^e (m in [1, 2)) that is floor((e + 1) / 2), read from the
// exponent's bits instead of a logarithm worked out lane by lane.
vec3 readProjected(sampler2D tex, vec2 uv, vec2 dx, vec2 dy) {
    vec2 size = vec2(textureSize(tex, 0));
    dx *= size;
    dy *= size;
    float footprint = max(max(dot(dx, dx), dot(dy, dy)), 1.0);
    int exponent = (floatBitsToInt(footprint) >> 23) - 127;
    return textureLod(tex, uv, float((exponent + 1) >> 1)).rgb;
}

vec3 surfaceColour(vec3 normal) {
    // Triplanar: each texture is seen along one axis, weighted by how much the
    // surface faces that axis; steep faces turn to rock quickly.
    vec3 squared = normal * normal;
    vec3 weights = squared * squared;
    vec3 p = inWorldPosition * kTextureScale;
    // Derivatives before any branch: they need the whole quad of pixels.
    vec3 dx = dFdx(p);
    vec3 dy = dFdy(p);
    vec3 colour = vec3(0.0);
    float total = 0.0;
    weights /= weights.x + weights.y + weights.z;
    if (weights.y > kMinWeight) {
        colour += weights.y * readProjected(upTexture, p.xz, dx.xz, dy.xz);
        total += weights.y;
    }
    if (weights.x > kMinWeight) {
        colour += weights.x * readProjected(sideTexture, p.zy, dx.zy, dy.zy);
        total += weights.x;
    }
    if (weights.z > kMinWeight) {
        colour += weights.z * readProjected(frontTexture, p.xy, dx.xy, dy.xy);
        total += weights.z;
    }
    return colour / total;
}

void main() {
    vec3 normal = normalize(inNormal);
    switch (push.viewMode) {
    case 0: // object index: the terrain is object 0
        outColor = vec4(0.2, 0.2, 0.2, 1.0);
        return;
    case 1:
        outColor = vec4(normal * 0.5 + 0.5, 1.0);
        return;
    case 2:
        outColor = vec4(inTexCoord, 0.0, 1.0);
        return;
    case 3:
        outColor = vec4(0.9, 0.9, 0.9, 1.0);
        return;
    case 5: {
        float depth = (inViewDepth - camera.near) / (camera.far - camera.near);
        outColor = vec4(vec3(pow(clamp(depth, 0.0, 1.0), 0.4)), 1.0);
        return;
    }
    default:
        break;
    }
    float diffuse = max(dot(normal, inToSun), 0.0);
    vec3 albedo = surfaceColour(normal);
    vec3 ambient = vec3(0.35, 0.38, 0.45);
    float shadow = diffuse > 0.0 ? sunShadow(inShadow0, inShadow1, inShadow2, inViewDepth) : 1.0;
    vec3 lit = albedo * (ambient + sun.color.rgb * diffuse * shadow);
    // A little haze with distance.
    float haze = clamp((inViewDepth - kHazeStart) / kHazeDepth, 0.0, 0.6);
    vec3 colour = mix(lit, vec3(0.55, 0.65, 0.75), haze);
    outColor = vec4(encodeForDisplay(colour), 1.0);
}
