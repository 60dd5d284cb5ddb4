// The sun's cascades (set 0, binding 4), as ShadowMap fills them: the light
// view-projection of each cascade and their far distances. Read by the
// shadow lookup and by the terrain's control stage, which culls casters
// against the cascade being drawn.
#ifndef LIGHT_SPACE_GLSL
#define LIGHT_SPACE_GLSL

layout(set = 0, binding = 4) uniform LightSpace {
    mat4 lightMatrices[3];
    vec4 splits; // far distance of each cascade; w: share of each tile in use (0: all)
} lightSpace;

const float kShadowCascades = 3.0;
const float kShadowTile = 2048.0; // side of each cascade's tile in the image

// The share of a tile's side each cascade draws into (1: the whole tile).
// Smaller tiles lie side by side in the image's top-left corner.
float shadowTileShare() {
    return lightSpace.splits.w > 0.0 ? lightSpace.splits.w : 1.0;
}

// Where cascade matrix `m` sees the surface point `world` with unit normal
// `normal`, pushed out along the normal by about a texel of that cascade (no
// acne on slopes facing away from the sun's grazing light).
vec3 cascadePosition(mat4 m, vec3 world, vec3 normal) {
    float texelWorld = 2.0 / (length(vec3(m[0][0], m[1][0], m[2][0])) * kShadowTile * shadowTileShare());
    // The cascades are orthographic: w is exactly 1.
    return (m * vec4(world + normal * (1.5 * texelWorld), 1.0)).xyz;
}

// The three cascades' positions of a vertex, for the fragment shader's
// shadow lookup (include/shadow.glsl). They are affine in the position, so
// interpolated across a triangle they are what each pixel would compute from
// its own position, for a fraction of the work.
void sunShadowPositions(vec3 world, vec3 normal, out vec3 cascade0, out vec3 cascade1, out vec3 cascade2) {
    cascade0 = cascadePosition(lightSpace.lightMatrices[0], world, normal);
    cascade1 = cascadePosition(lightSpace.lightMatrices[1], world, normal);
    cascade2 = cascadePosition(lightSpace.lightMatrices[2], world, normal);
}

#endif
