#version 460
// Textured Blinn-Phong under the sun. Inputs: world position, normal and
// texture coordinate at locations 0 to 2. Push block (104 bytes): model,
// colour (multiplies the texture), lighting = (ambient, diffuse, specular,
// shininess), then two ints: a mode (unused here) and whether to sample the
// texture (1) or use the colour alone (0).

layout(set = 0, binding = 0) uniform Camera {
    mat4 view;
    mat4 projection;
    mat4 inverseView;
    mat4 inverseProjection;
    vec4 position;
    float near;
    float far;
} camera;

layout(set = 0, binding = 1) uniform DirectionalLight {
    vec4 color;
    vec4 direction;
} sun;

layout(set = 1, binding = 0) uniform sampler2D albedo;

layout(push_constant) uniform Phong {
    mat4 model;
    vec4 colour;
    vec4 lighting;
    int mode;
    int textured;
} push;

layout(location = 0) in vec3 inWorldPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

layout(location = 0) out vec4 outColor;

void main() {
    vec3 normal = normalize(inNormal);
    vec3 toEye = normalize(camera.position.xyz - inWorldPosition);
    // Drawn without culling: light the side that faces the eye.
    if (dot(normal, toEye) < 0.0) {
        normal = -normal;
    }
    vec4 base = push.colour;
    if (push.textured != 0) {
        // The texture is stored UNORM with sRGB-encoded colours: decode to linear.
        vec4 texel = texture(albedo, inTexCoord);
        base *= vec4(pow(texel.rgb, vec3(2.2)), texel.a);
    }
    vec3 toSun = -normalize(sun.direction.xyz);
    float diffuse = max(dot(normal, toSun), 0.0);
    vec3 halfway = normalize(toSun + toEye);
    float specular = diffuse > 0.0 ? pow(max(dot(normal, halfway), 0.0), push.lighting.w) : 0.0;
    // The ambient term is lifted by a sky tint so shaded sides are not black.
    vec3 ambient = vec3(push.lighting.x) + vec3(0.30, 0.33, 0.40);
    vec3 colour = base.rgb * (ambient + sun.color.rgb * push.lighting.y * diffuse) +
                  sun.color.rgb * push.lighting.z * specular;
    // The swapchain is UNORM: encode for the display here.
    outColor = vec4(pow(colour, vec3(1.0 / 2.2)), base.a);
}
