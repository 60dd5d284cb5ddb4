#version 460
// Places each tessellated vertex on the heightmap, laid over the world as the
// physics heightfield is, so the car drives on what is drawn.

layout(quads, equal_spacing, ccw) in;

#include "include/camera.glsl"
#include "include/terrain_height.glsl"
#include "include/lights.glsl"
#include "include/light_space.glsl"

layout(location = 0) in vec3 inPosition[];
layout(location = 1) in vec2 inTexCoord[];

layout(location = 0) out vec3 outWorldPosition;
layout(location = 1) out vec2 outTexCoord;
layout(location = 2) out float outViewDepth;
layout(location = 3) out vec3 outNormal;
// What every pixel would otherwise work out for itself: where the sun's
// cascades see the point, and the direction to the sun.
layout(location = 4) out vec3 outShadow0;
layout(location = 5) out vec3 outShadow1;
layout(location = 6) out vec3 outShadow2;
layout(location = 7) flat out vec3 outToSun;

// The slope from the neighbouring heightmap pixels.
vec3 terrainNormal(vec2 xz) {
    float step = WORLD_EXTENT / (float(textureSize(heightmap, 0).x) - 1.0);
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
    sunShadowPositions(position, outNormal, outShadow0, outShadow1, outShadow2);
    outToSun = -normalize(sun.direction.xyz);

    vec4 viewPosition = camera.view * vec4(position, 1.0);
    outWorldPosition = position;
    outTexCoord = texCoord;
    outViewDepth = -viewPosition.z;
    gl_Position = camera.projection * viewPosition;
}
