#version 460
// One line of text from 16 unit quads: quad i (vertices 4i to 4i + 3) becomes
// glyph slot i, placed in pixels and converted to clip space. Quads past the
// glyph count collapse to a point and draw nothing.

layout(push_constant) uniform Text {
    uint glyphs[16];
    vec2 position;     // top-left corner of the first glyph, pixels
    vec2 glyphSize;    // pixels
    float spacing;     // pixels between glyphs
    float screenWidth; // two floats: a vec2 here would be realigned to byte 88
    float screenHeight;
    int count;
} text;

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

layout(location = 0) out vec2 outTexCoord;

const float kGlyphCells = 12.0;

void main() {
    int slot = gl_VertexIndex / 4;
    if (slot >= text.count) {
        gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
        outTexCoord = vec2(0.0);
        return;
    }
    vec2 pixel = text.position + vec2(float(slot) * (text.glyphSize.x + text.spacing), 0.0) +
                 inPosition.xy * text.glyphSize;
    // Vulkan clip space: y = -1 is the top edge, as pixel row 0.
    gl_Position = vec4(pixel / vec2(text.screenWidth, text.screenHeight) * 2.0 - 1.0, 0.0, 1.0);
    outTexCoord = vec2((float(text.glyphs[slot]) + inTexCoord.x) / kGlyphCells, inTexCoord.y);
}
