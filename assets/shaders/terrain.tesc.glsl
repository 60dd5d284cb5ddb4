#version 460
// Tessellation levels and culling for the terrain in both passes. The vertex
// stage says which pass this is: a cascade index in the shadow pass, -1 in
// the main pass.
//
// Levels come from each edge's projected length, so that a segment covers
// about the same number of pixels (main pass) or shadow texels (shadow pass)
// near and far. They depend only on the edge's two end points, so two patches
// sharing an edge always agree and never crack. No level goes beyond the
// heightmap's own pixels along the edge: finer segments would only follow the
// bilinear filter between them.
//
// Culling uses the volume the pass draws into: the camera's frustum in the
// main pass, the cascade's light box in the shadow pass. A hill behind the
// camera lies outside the frustum but can still cast a shadow into the view.
// The shadow pass also leaves out ground that shades nothing but itself, and
// ground outside the part of the tile that the view reads.

layout(vertices = 4) out;

#include "include/camera.glsl"
#include "include/light_space.glsl"
#include "include/terrain_height.glsl"
#include "include/terrain_tessellation.glsl"


layout(location = 0) in vec3 inPosition[];
layout(location = 1) in vec2 inTexCoord[];
layout(location = 2) in float inCascade[];
layout(location = 0) out vec3 outPosition[];
layout(location = 1) out vec2 outTexCoord[];

const float kMaxLevel = 64.0;
// Target length of one segment: pixels of a 720-line view in the main pass,
// texels of a cascade's tile in the shadow pass, where coarser casters still
// give the same shadow edges after the filter.
const float kPixelsPerSegment = 48.0;
const float kViewHeight = 720.0;
const float kTexelsPerSegment = 48.0;

// The heightmap's pixels along an edge of world length `len`.
float heightmapCells(float len) {
    return len * (float(textureSize(heightmap, 0).x) - 1.0) / WORLD_EXTENT;
}

float cameraEdgeLevel(vec3 a, vec3 b) {
    // The edge seen as a sphere of its length around its midpoint, at the
    // camera's height (the patches lie flat at 0 until the evaluation stage
    // lifts them), measured in pixels.
    vec3 midpoint = 0.5 * (a + b);
    midpoint.y = clamp(camera.position.y, 0.0, WORLD_MAX_HEIGHT);
    float distanceToCamera = max(distance(midpoint, camera.position.xyz), 1.0);
    float len = distance(a, b);
    float pixels = len * camera.projection[1][1] / distanceToCamera * (0.5 * kViewHeight);
    float level = tessellation.factor * pixels / kPixelsPerSegment;
    return clamp(min(level, heightmapCells(len)), 1.0, kMaxLevel);
}

float shadowEdgeLevel(mat4 light, vec3 a, vec3 b) {
    // Orthographic: the edge's length on the tile does not depend on where it is.
    vec2 span = (mat3(light) * (b - a)).xy;
    float texels = length(span) * (0.5 * kShadowTile * shadowTileShare());
    float level = tessellation.factor * texels / kTexelsPerSegment;
    return clamp(min(level, heightmapCells(distance(a, b))), 1.0, kMaxLevel);
}

// This patch's column and row in the grid.
ivec2 patchCell() {
    float patchSize = inPosition[3].x - inPosition[0].x;
    ivec2 cell = ivec2(floor((inPosition[0].xz + 0.5 * WORLD_EXTENT) / patchSize + 0.5));
    return clamp(cell, ivec2(0), ivec2(31));
}

// True when this patch's bit is set in the shadow-caster mask: its ground
// can shade something under the current sun.
bool castsShadow() {
    ivec2 cell = patchCell();
    uint bits = tessellation.shadowCasters[cell.y / 4][cell.y % 4];
    return ((bits >> uint(cell.x)) & 1u) != 0u;
}

// The lowest and highest ground of this patch.
vec2 patchHeightRange() {
    ivec2 cell = patchCell();
    int index = cell.y * int(round(WORLD_EXTENT / (inPosition[3].x - inPosition[0].x))) + cell.x;
    vec4 entry = tessellation.patchHeights[index / 2];
    return (index % 2) == 0 ? entry.xy : entry.zw;
}

// The patch's bounds, from its lowest to its highest ground.
void patchBounds(out vec3 lo, out vec3 hi) {
    lo = min(min(inPosition[0], inPosition[1]), min(inPosition[2], inPosition[3]));
    hi = max(max(inPosition[0], inPosition[1]), max(inPosition[2], inPosition[3]));
    vec2 heights = patchHeightRange();
    lo.y = heights.x;
    hi.y = heights.y;
}

// True when the patch's bounds lie wholly beyond one of the clip planes of
// the camera's `clipFromWorld`; its perspective only drops what lies behind
// the eye.
bool outsideFrustum(mat4 clipFromWorld) {
    vec3 lo, hi;
    patchBounds(lo, hi);
    int beyond[5] = int[5](0, 0, 0, 0, 0);
    for (int i = 0; i < 8; ++i) {
        vec3 corner = vec3((i & 1) != 0 ? hi.x : lo.x, (i & 2) != 0 ? hi.y : lo.y, (i & 4) != 0 ? hi.z : lo.z);
        vec4 clip = clipFromWorld * vec4(corner, 1.0);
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

// True when the patch's bounds lie wholly outside cascade `cascade`'s light
// box (`clipFromWorld`, orthographic, depth 0 to 1) or wholly beyond one of
// the lines of its footprint. The box is affine in the world, so the most a
// clip coordinate, or a footprint line's value, reaches over the patch's
// bounds is its value at their centre plus the absolute gradient times their
// half size: exactly what the eight corners would give, for one transform.
bool outsideLightBox(mat4 clipFromWorld, int cascade) {
    vec3 lo, hi;
    patchBounds(lo, hi);
    vec3 halfSize = 0.5 * (hi - lo);
    vec3 centre = (clipFromWorld * vec4(0.5 * (lo + hi), 1.0)).xyz;
    vec3 rowX = vec3(clipFromWorld[0][0], clipFromWorld[1][0], clipFromWorld[2][0]);
    vec3 rowY = vec3(clipFromWorld[0][1], clipFromWorld[1][1], clipFromWorld[2][1]);
    vec3 rowZ = vec3(clipFromWorld[0][2], clipFromWorld[1][2], clipFromWorld[2][2]);
    vec3 reach = vec3(dot(abs(rowX), halfSize), dot(abs(rowY), halfSize), dot(abs(rowZ), halfSize));
    if (any(lessThan(centre + reach, vec3(-1.0, -1.0, 0.0))) || any(greaterThan(centre - reach, vec3(1.0)))) {
        return true;
    }
    for (int e = 0; e < kShadowFootprintLines; ++e) {
        vec4 line = tessellation.shadowFootprints[cascade * kShadowFootprintLines + e];
        vec3 gradient = line.x * rowX + line.y * rowY;
        if (dot(line.xy, centre.xy) + line.z + dot(abs(gradient), halfSize) < 0.0) {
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
    int cascade = int(inCascade[0]);
    bool shadowPass = cascade >= 0;
    mat4 light = lightSpace.lightMatrices[clamp(cascade, 0, 2)];
    if (shadowPass ? (!castsShadow() || outsideLightBox(light, cascade))
                   : outsideFrustum(camera.projection * camera.view)) {
        gl_TessLevelOuter[0] = 0.0;
        gl_TessLevelOuter[1] = 0.0;
        gl_TessLevelOuter[2] = 0.0;
        gl_TessLevelOuter[3] = 0.0;
        gl_TessLevelInner[0] = 0.0;
        gl_TessLevelInner[1] = 0.0;
        return;
    }
    // Control points: 0 (x0, z0), 1 (x0, z1), 2 (x1, z1), 3 (x1, z0).
    if (shadowPass) {
        gl_TessLevelOuter[0] = shadowEdgeLevel(light, inPosition[0], inPosition[1]);
        gl_TessLevelOuter[1] = shadowEdgeLevel(light, inPosition[0], inPosition[3]);
        gl_TessLevelOuter[2] = shadowEdgeLevel(light, inPosition[3], inPosition[2]);
        gl_TessLevelOuter[3] = shadowEdgeLevel(light, inPosition[1], inPosition[2]);
    } else {
        gl_TessLevelOuter[0] = cameraEdgeLevel(inPosition[0], inPosition[1]);
        gl_TessLevelOuter[1] = cameraEdgeLevel(inPosition[0], inPosition[3]);
        gl_TessLevelOuter[2] = cameraEdgeLevel(inPosition[3], inPosition[2]);
        gl_TessLevelOuter[3] = cameraEdgeLevel(inPosition[1], inPosition[2]);
    }
    gl_TessLevelInner[0] = max(gl_TessLevelOuter[1], gl_TessLevelOuter[3]);
    gl_TessLevelInner[1] = max(gl_TessLevelOuter[0], gl_TessLevelOuter[2]);
}
