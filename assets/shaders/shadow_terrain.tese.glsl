#version 460
// Lifts each tessellated terrain vertex onto the heightmap, as the main pass
// does, and projects it into the cascade being drawn.
//
// The ground casts with its faces turned away from the sun: the triangles
// are wound the other way round than in the main pass, so the pipeline's
// back-face culling keeps those and drops the ground the sun shines on. The
// ground is a height field, solid below it, so light that passes through a
// hill leaves it through a face turned away from the sun before it reaches
// anything in the hill's shadow, while ground the sun reaches has no such face
// in front of it: the same shadows, for a fraction of the triangles and
// texels. Lit ground no longer faces a copy of itself in the map (nothing for
// the depth bias to hide), and a ridge at the world's edge, whose sunward side
// lies outside the world, still shades the ground inside.

layout(quads, equal_spacing, cw) in;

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
