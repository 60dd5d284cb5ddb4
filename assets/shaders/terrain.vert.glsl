#version 460
// Terrain patches start flat at height 0; the tessellation stages shape them.
// The main pass tells the shared control stage so with a cascade of -1.

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

layout(location = 0) out vec3 outPosition;
layout(location = 1) out vec2 outTexCoord;
layout(location = 2) out float outCascade;

void main() {
    outPosition = inPosition;
    outTexCoord = inTexCoord;
    outCascade = -1.0;
}
