#version 460
// Lifts each tessellated terrain vertex onto the heightmap, as the main pass
// does, and projects it into the cascade being drawn.

layout(quads, equal_spacing, ccw) in;

layout(set = 1, binding = 1) uniform sampler2D heightmap;

layout(push_constant) uniform Push {
    mat4 lightViewProjection;
} push;

layout(location = 0) in vec3 inPosition[];
layout(location = 1) in vec2 inTexCoord[];

const float kMaxHeight = 60.0;
const float kHalfSize = 155.0;
const float kSize = 310.0;

vec2 heightmapUv(vec2 xz) {
    vec2 size = vec2(textureSize(heightmap, 0));
    vec2 pixel = (xz + kHalfSize) / kSize * (size - 1.0);
    return (pixel + 0.5) / size;
}

void main() {
    float u = gl_TessCoord.x;
    float v = gl_TessCoord.y;
    vec3 position = mix(mix(inPosition[0], inPosition[3], u), mix(inPosition[1], inPosition[2], u), v);
    position.y = textureLod(heightmap, heightmapUv(position.xz), 0.0).r * kMaxHeight;
    gl_Position = push.lightViewProjection * vec4(position, 1.0);
}
