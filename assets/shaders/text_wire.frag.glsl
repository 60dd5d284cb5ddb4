#version 460
// The outlines of the text quads in the wireframe view.

layout(location = 0) in vec2 inTexCoord;

layout(location = 0) out vec4 outColor;

void main() {
    outColor = vec4(0.3, 1.0, 0.4, 1.0);
}
