#version 460
// Terrain casters start as the same flat patches as the main pass. Each
// cascade's draw starts at its own instance (0, 1 or 2), which tells the
// shared tessellation control stage which light box to cull against and to
// size the levels for.

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

layout(location = 0) out vec3 outPosition;
layout(location = 1) out vec2 outTexCoord;
layout(location = 2) out float outCascade;

void main() {
    outPosition = inPosition;
    outTexCoord = inTexCoord;
    outCascade = float(gl_InstanceIndex);
}
