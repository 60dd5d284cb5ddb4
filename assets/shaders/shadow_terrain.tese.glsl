#version 460
// Lifts each tessellated terrain vertex onto the heightmap, as the main pass
// does, and projects it into the cascade being drawn.

layout(quads, equal_spacing, ccw) in;

#include "include/terrain_height.glsl"

layout(push_constant) uniform Push {
    mat4 lightViewProjection;
} push;

layout(location = 0) in vec3 inPosition[];
layout(location = 1) in vec2 inTexCoord[];

void main() {
    float u = gl_TessCoord.x;
    float v = gl_TessCoord.y;
    vec3 position = mix(mix(inPosition[0], inPosition[3], u), mix(inPosition[1], inPosition[2], u), v);
    position.y = heightAt(position.xz);
    gl_Position = push.lightViewProjection * vec4(position, 1.0);
}
