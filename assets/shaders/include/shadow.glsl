// The sun's cascaded shadow lookup for any lit fragment shader: the shadow
// map (set 0, binding 3) and the cascades' matrices and split distances
// (binding 4), as ShadowMap fills them.
//
// The three cascades lie side by side in one image, 2048 texels each (the
// shadow map's kShadowCascadeCount and kShadowTileSize), or in smaller tiles
// in its top-left corner when the pass draws less (shadowTileShare). When
// fewer cascades are drawn, the split distances of the missing ones equal the
// last drawn one's, and beyond it nothing is shadowed. The vertex stage
// works out where each cascade sees the surface (sunShadowPositions in
// include/light_space.glsl); here the cascade is chosen by view distance
// against the split distances and its position compared once, a 2 x 2
// filtered comparison: a ramp one texel wide. In the game's view a cascade's texel
// covers at most two to three pixels, so a wider filter would soften the
// edges little more, for twice the reads or more on a software rasterizer.
#ifndef SHADOW_GLSL
#define SHADOW_GLSL

layout(set = 0, binding = 3) uniform sampler2DShadow shadowMap;

#include "include/light_space.glsl"

// Returns 1 for lit, 0 for shadowed: the cascade's position of the pixel, from
// the interpolated positions of sunShadowPositions.
float sunShadow(vec3 cascade0, vec3 cascade1, vec3 cascade2, float viewDepth) {
    if (viewDepth >= lightSpace.splits.z) {
        return 1.0;
    }
    int cascade = viewDepth < lightSpace.splits.x ? 0 : (viewDepth < lightSpace.splits.y ? 1 : 2);
    vec3 ndc = cascade == 0 ? cascade0 : (cascade == 1 ? cascade1 : cascade2);
    vec2 uv = ndc.xy * 0.5 + 0.5;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))) || ndc.z > 1.0) {
        return 1.0;
    }
    float share = shadowTileShare();
    // Keep the filter's texels inside this cascade's tile.
    float margin = 1.0 / (kShadowTile * share);
    uv = clamp(uv, vec2(margin), vec2(1.0 - margin));
    vec2 base = vec2((float(cascade) + uv.x) / kShadowCascades, uv.y) * share;
    float lit = textureLod(shadowMap, vec3(base, ndc.z), 0.0);
    // Fade out towards the end of the last cascade instead of a hard line.
    float fade = smoothstep(0.85 * lightSpace.splits.z, lightSpace.splits.z, viewDepth);
    return mix(lit, 1.0, fade);
}

#endif
