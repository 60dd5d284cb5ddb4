#version 460
// Glyph pixels from the font atlas, blended over the frame by their alpha.

layout(set = 0, binding = 0) uniform sampler2D atlas;

layout(location = 0) in vec2 inTexCoord;

layout(location = 0) out vec4 outColor;

void main() {
    vec4 texel = texture(atlas, inTexCoord);
    // The atlas is sRGB and the swapchain UNORM: encode for the display here.
    outColor = vec4(pow(texel.rgb, vec3(1.0 / 2.2)), texel.a);
}
