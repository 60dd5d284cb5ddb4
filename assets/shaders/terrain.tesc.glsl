#version 460
// Per-edge tessellation levels from the distance of each edge to the camera,
// so two patches sharing an edge always agree and never crack. Patches whose
// bounds lie outside the view frustum are dropped (level 0).

layout(vertices = 4) out;

#include "include/camera.glsl"

layout(set = 1, binding = 0) uniform Tessellation {
    float factor;
} tessellation;

layout(location = 0) in vec3 inPosition[];
layout(location = 1) in vec2 inTexCoord[];
layout(location = 0) out vec3 outPosition[];
layout(location = 1) out vec2 outTexCoord[];

const float kMaxLevel = 64.0;
// Level per metre of edge length at one metre from the camera, at factor 1.
const float kDetail = 12.0;

float edgeLevel(vec3 a, vec3 b) {
    vec3 midpoint = 0.5 * (a + b);
    midpoint.y = clamp(camera.position.y, 0.0, WORLD_MAX_HEIGHT);
    float distanceToCamera = max(distance(midpoint, camera.position.xyz), 1.0);
    float level = tessellation.factor * kDetail * distance(a, b) / distanceToCamera;
    return clamp(level, 1.0, kMaxLevel);
}

bool outsideFrustum() {
    mat4 viewProjection = camera.projection * camera.view;
    vec3 lo = min(min(inPosition[0], inPosition[1]), min(inPosition[2], inPosition[3]));
    vec3 hi = max(max(inPosition[0], inPosition[1]), max(inPosition[2], inPosition[3]));
    lo.y = 0.0;
    hi.y = WORLD_MAX_HEIGHT;
    // Outside when all eight corners of the bounds are beyond one clip plane.
    int beyond[5] = int[5](0, 0, 0, 0, 0);
    for (int i = 0; i < 8; ++i) {
        vec3 corner = vec3((i & 1) != 0 ? hi.x : lo.x, (i & 2) != 0 ? hi.y : lo.y, (i & 4) != 0 ? hi.z : lo.z);
        vec4 clip = viewProjection * vec4(corner, 1.0);
        beyond[0] += clip.x < -clip.w ? 1 : 0;
        beyond[1] += clip.x > clip.w ? 1 : 0;
        beyond[2] += clip.y < -clip.w ? 1 : 0;
        beyond[3] += clip.y > clip.w ? 1 : 0;
        beyond[4] += clip.w < 0.0 ? 1 : 0;
    }
    for (int p = 0; p < 5; ++p) {
        if (beyond[p] == 8) {
            return true;
        }
    }
    return false;
}

void main() {
    outPosition[gl_InvocationID] = inPosition[gl_InvocationID];
    outTexCoord[gl_InvocationID] = inTexCoord[gl_InvocationID];
    if (gl_InvocationID != 0) {
        return;
    }
    if (outsideFrustum()) {
        gl_TessLevelOuter[0] = 0.0;
        gl_TessLevelOuter[1] = 0.0;
        gl_TessLevelOuter[2] = 0.0;
        gl_TessLevelOuter[3] = 0.0;
        gl_TessLevelInner[0] = 0.0;
        gl_TessLevelInner[1] = 0.0;
        return;
    }
    // Control points: 0 (x0, z0), 1 (x0, z1), 2 (x1, z1), 3 (x1, z0).
    gl_TessLevelOuter[0] = edgeLevel(inPosition[0], inPosition[1]);
    gl_TessLevelOuter[1] = edgeLevel(inPosition[0], inPosition[3]);
    gl_TessLevelOuter[2] = edgeLevel(inPosition[3], inPosition[2]);
    gl_TessLevelOuter[3] = edgeLevel(inPosition[1], inPosition[2]);
    gl_TessLevelInner[0] = max(gl_TessLevelOuter[1], gl_TessLevelOuter[3]);
    gl_TessLevelInner[1] = max(gl_TessLevelOuter[0], gl_TessLevelOuter[2]);
}
