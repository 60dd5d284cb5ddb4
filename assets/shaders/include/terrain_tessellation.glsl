// The terrain's tessellation block (set 1, binding 0), as Terrain fills it:
// the level factor, the shadow-caster patches and each cascade's footprint,
// read by the control stage of both passes and the shadow pass's evaluation
// stage.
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

// True when a point of cascade `cascade`'s clip space lies further than
// `reach` outside its footprint: then nothing within `reach` of it is read.
bool beyondShadowFootprint(int cascade, vec2 clip, float reach) {
    for (int e = 0; e < kShadowFootprintLines; ++e) {
        vec4 line = tessellation.shadowFootprints[cascade * kShadowFootprintLines + e];
        if (dot(line.xy, clip) + line.z < -reach) {
            return true;
        }
    }
    return false;
}

#endif
