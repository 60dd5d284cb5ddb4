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

layout(location = 0) out vec4 outColor;

const float kTextureScale = 0.125; // one texture repeat every 8 m
// Haze starts this far from the eye (metres) and thickens over kHazeDepth.
const float kHazeStart = 60.0;
const float kHazeDepth = 300.0;

vec3 surfaceColour(vec3 normal) {
    // Triplanar: each texture is seen along one axis, weighted by how much the
    // surface faces that axis; steep faces turn to rock quickly.
    vec3 weights = pow(abs(normal), vec3(4.0));
    weights /= weights.x + weights.y + weights.z;
    vec3 p = inWorldPosition * kTextureScale;
    vec3 side = texture(sideTexture, p.zy).rgb;
    vec3 front = texture(frontTexture, p.xy).rgb;
    vec3 up = texture(upTexture, p.xz).rgb;
    return side * weights.x + up * weights.y + front * weights.z;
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
    vec3 toSun = -normalize(sun.direction.xyz);
    float diffuse = max(dot(normal, toSun), 0.0);
    vec3 albedo = surfaceColour(normal);
    vec3 ambient = vec3(0.35, 0.38, 0.45);
    float shadow = diffuse > 0.0 ? sunShadow(inWorldPosition, normal, inViewDepth) : 1.0;
    vec3 lit = albedo * (ambient + sun.color.rgb * diffuse * shadow);
    // A little haze with distance.
    float haze = clamp((inViewDepth - kHazeStart) / kHazeDepth, 0.0, 0.6);
    vec3 colour = mix(lit, vec3(0.55, 0.65, 0.75), haze);
    outColor = vec4(encodeForDisplay(colour), 1.0);
}
