#version 460
// Terrain casters start as the same flat patches as the main pass; the shared
// tessellation control stage picks the levels, so the shadow and the drawn
// ground have the same shape.

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

layout(location = 0) out vec3 outPosition;
layout(location = 1) out vec2 outTexCoord;

void main() {
    outPosition = inPosition;
    outTexCoord = inTexCoord;
}
