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

#endif
