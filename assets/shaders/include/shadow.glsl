// The sun's cascaded shadow lookup for any lit fragment shader: the shadow
// map (set 0, binding 3) and the cascades' matrices and split distances
// (binding 4), as ShadowMap fills them.
//
// The three cascades lie side by side in one image, 2048 texels each (the
// shadow map's kShadowCascadeCount and kShadowTileSize), or in smaller tiles
// in its top-left corner when the pass draws less (shadowTileShare). When
// fewer cascades are drawn, the split distances of the missing ones equal the
// last drawn one's, and beyond it nothing is shadowed. The cascade is chosen
// by view distance against the split distances; the position is pushed out
// along the normal by about a texel of that cascade (no acne on slopes facing
// away from the sun's grazing light) and compared once, a 2 x 2 filtered
// comparison: a ramp one texel wide. In the game's view a cascade's texel
// covers at most two to three pixels, so a wider filter would soften the
// edges little more, for twice the reads or more on a software rasterizer.
#ifndef SHADOW_GLSL
#define SHADOW_GLSL

layout(set = 0, binding = 3) uniform sampler2DShadow shadowMap;

#include "include/light_space.glsl"

// Returns 1 for lit, 0 for shadowed.
float sunShadow(vec3 worldPosition, vec3 normal, float viewDepth) {
    int cascade = viewDepth < lightSpace.splits.x ? 0 : (viewDepth < lightSpace.splits.y ? 1 : 2);
    if (viewDepth >= lightSpace.splits.z) {
        return 1.0;
    }
    float share = shadowTileShare();
    float tileTexels = kShadowTile * share;
    // Three uniform reads and a choice: an index that differs from pixel to
    // pixel makes the software rasterizer gather the matrix pixel by pixel.
    mat4 m = cascade == 0 ? lightSpace.lightMatrices[0]
           : (cascade == 1 ? lightSpace.lightMatrices[1] : lightSpace.lightMatrices[2]);
    float texelWorld = 2.0 / (length(vec3(m[0][0], m[1][0], m[2][0])) * tileTexels);
    // The cascades are orthographic: w is exactly 1.
    vec3 ndc = (m * vec4(worldPosition + normal * (1.5 * texelWorld), 1.0)).xyz;
    vec2 uv = ndc.xy * 0.5 + 0.5;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))) || ndc.z > 1.0) {
        return 1.0;
    }
    // Keep the filter's texels inside this cascade's tile.
    float margin = 1.0 / tileTexels;
    uv = clamp(uv, vec2(margin), vec2(1.0 - margin));
    vec2 base = vec2((float(cascade) + uv.x) / kShadowCascades, uv.y) * share;
    float lit = textureLod(shadowMap, vec3(base, ndc.z), 0.0);
    // Fade out towards the end of the last cascade instead of a hard line.
    float fade = smoothstep(0.85 * lightSpace.splits.z, lightSpace.splits.z, viewDepth);
    return mix(lit, 1.0, fade);
}

#endif
