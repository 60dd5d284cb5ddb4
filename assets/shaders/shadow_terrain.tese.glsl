#version 460
// Lifts each tessellated terrain vertex onto the heightmap, as the main pass
// does, and projects it into the cascade being drawn. A vertex so far outside
// the cascade's footprint that no triangle through it can reach the part of
// the tile that is read goes beyond the far plane: a triangle whose corners
// all went is clipped away whole, before it costs any texels, and one with
// some corners left only lands outside the footprint.

layout(quads, equal_spacing, ccw) in;

#include "include/terrain_height.glsl"
#include "include/terrain_tessellation.glsl"

layout(push_constant) uniform Push {
    mat4 lightViewProjection;
} push;

layout(location = 0) in vec3 inPosition[];
layout(location = 1) in vec2 inTexCoord[];
layout(location = 2) patch in float inShadowCascade;
layout(location = 3) patch in float inShadowReach;

void main() {
    float u = gl_TessCoord.x;
    float v = gl_TessCoord.y;
    vec3 position = mix(mix(inPosition[0], inPosition[3], u), mix(inPosition[1], inPosition[2], u), v);
    position.y = heightAt(position.xz);
    vec4 clip = push.lightViewProjection * vec4(position, 1.0);
    if (beyondShadowFootprint(int(inShadowCascade), clip.xy, inShadowReach)) {
        clip.z = 2.0 * clip.w;
    }
    gl_Position = clip;
}
