// The ground height from the terrain's heightmap (set 1, binding 1), for the
// tessellation stages of the main and the shadow pass. The heightmap lies
// over the world as base/World.hpp describes: its pixel centres on the grid
// points from -WORLD_HALF_EXTENT to WORLD_HALF_EXTENT, 0..1 standing for 0 to
// WORLD_MAX_HEIGHT metres, the same mapping the physics heightfield uses.
#ifndef TERRAIN_HEIGHT_GLSL
#define TERRAIN_HEIGHT_GLSL

layout(set = 1, binding = 1) uniform sampler2D heightmap;

// The heightmap coordinate of a world position: pixel centres at the grid points.
vec2 heightmapUv(vec2 xz) {
    vec2 size = vec2(textureSize(heightmap, 0));
    vec2 pixel = (xz + WORLD_HALF_EXTENT) / WORLD_EXTENT * (size - 1.0);
    return (pixel + 0.5) / size;
}

float heightAt(vec2 xz) {
    return textureLod(heightmap, heightmapUv(xz), 0.0).r * WORLD_MAX_HEIGHT;
}

#endif
