#version 460
// Places each tessellated vertex on the heightmap. Pixel (column, row) of the
// heightmap stands at x = -155 + 310 * column / (width - 1) (z likewise), the
// same mapping the physics heightfield uses, so the car drives on what is drawn.

layout(quads, equal_spacing, ccw) in;

layout(set = 0, binding = 0) uniform Camera {
    mat4 view;
    mat4 projection;
    mat4 inverseView;
    mat4 inverseProjection;
    vec4 position;
    float near;
    float far;
} camera;

layout(set = 1, binding = 1) uniform sampler2D heightmap;

layout(location = 0) in vec3 inPosition[];
layout(location = 1) in vec2 inTexCoord[];

layout(location = 0) out vec3 outWorldPosition;
layout(location = 1) out vec2 outTexCoord;
layout(location = 2) out float outViewDepth;
layout(location = 3) out vec3 outNormal;

const float kMaxHeight = 60.0;
const float kHalfSize = 155.0;
const float kSize = 310.0;

// The heightmap coordinate of a world position: pixel centres at the grid points.
vec2 heightmapUv(vec2 xz) {
    vec2 size = vec2(textureSize(heightmap, 0));
    vec2 pixel = (xz + kHalfSize) / kSize * (size - 1.0);
    return (pixel + 0.5) / size;
}

float heightAt(vec2 xz) {
    return textureLod(heightmap, heightmapUv(xz), 0.0).r * kMaxHeight;
}

// The slope from the neighbouring heightmap pixels.
vec3 terrainNormal(vec2 xz) {
    float step = kSize / (float(textureSize(heightmap, 0).x) - 1.0);
    float left = heightAt(xz - vec2(step, 0.0));
    float right = heightAt(xz + vec2(step, 0.0));
    float back = heightAt(xz - vec2(0.0, step));
    float front = heightAt(xz + vec2(0.0, step));
    return normalize(vec3(left - right, 2.0 * step, back - front));
}

void main() {
    float u = gl_TessCoord.x;
    float v = gl_TessCoord.y;
    vec3 position = mix(mix(inPosition[0], inPosition[3], u), mix(inPosition[1], inPosition[2], u), v);
    vec2 texCoord = mix(mix(inTexCoord[0], inTexCoord[3], u), mix(inTexCoord[1], inTexCoord[2], u), v);
    position.y = heightAt(position.xz);
    outNormal = terrainNormal(position.xz);

    vec4 viewPosition = camera.view * vec4(position, 1.0);
    outWorldPosition = position;
    outTexCoord = texCoord;
    outViewDepth = -viewPosition.z;
    gl_Position = camera.projection * viewPosition;
}
