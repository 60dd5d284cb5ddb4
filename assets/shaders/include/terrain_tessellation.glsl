// The terrain's tessellation block (set 1, binding 0), as Terrain fills it:
// the level factor, the shadow-caster patches, each cascade's footprint and
// the patches' heights, read by the control stage of both passes.
#ifndef TERRAIN_TESSELLATION_GLSL
#define TERRAIN_TESSELLATION_GLSL

// Lines of each cascade's footprint (ShadowFootprint::kMaxEdges).
const int kShadowFootprintLines = 16;

layout(set = 1, binding = 0) uniform Tessellation {
    float factor;
    // Patches that can shade anything under the current sun, one bit each:
    // row q of the grid in component q % 4 of entry q / 4, column p in bit p.
    // Ground that casts onto nothing but itself stays out of the shadow pass.
    uvec4 shadowCasters[8];
    // Where each cascade's tile is read: kShadowFootprintLines lines per cascade in its clip
    // space, a point (x, y) inside when dot(line.xy, p) + line.z >= 0 for all.
    vec4 shadowFootprints[3 * kShadowFootprintLines];
    // The lowest and highest ground of each patch (row by row): patch i in
    // components 2 (i % 2) and 2 (i % 2) + 1 of entry i / 2.
    vec4 patchHeights[481];
} tessellation;

#endif
