#version 460
// Glyph pixels from the font atlas, blended over the frame by their alpha.

#include "include/display.glsl"

layout(set = 0, binding = 0) uniform sampler2D atlas;

layout(location = 0) in vec2 inTexCoord;

layout(location = 0) out vec4 outColor;

void main() {
    vec4 texel = texture(atlas, inTexCoord);
    // The atlas is sRGB, so the read is linear; the output needs encoding.
    outColor = vec4(encodeForDisplay(texel.rgb), texel.a);
}
