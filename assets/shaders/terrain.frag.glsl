#version 460
// Terrain colour: grass and dirt on flat ground, rock on slopes, blended by
// the surface normal (taken from the heightmap) and lit by the sun. The view
// mode selects the debug views.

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

layout(set = 0, binding = 3) uniform sampler2DShadow shadowMap;

layout(set = 0, binding = 4) uniform LightSpace {
    mat4 lightMatrices[3];
    vec4 splits; // far distance of each cascade
} lightSpace;

layout(set = 1, binding = 2) uniform sampler2D frontTexture;
layout(set = 1, binding = 3) uniform sampler2D sideTexture;
layout(set = 1, binding = 4) uniform sampler2D upTexture;

layout(push_constant) uniform Push {
    int viewMode;
} push;

layout(location = 0) in vec3 inWorldPosition;
layout(location = 1) in vec2 inTexCoord;
layout(location = 2) in float inViewDepth;
layout(location = 3) in vec3 inNormal;

layout(location = 0) out vec4 outColor;

const float kTextureScale = 0.125; // one texture repeat every 8 m

vec3 surfaceColour(vec3 normal) {
    // Triplanar: each texture is seen along one axis, weighted by how much the
    // surface faces that axis; steep faces turn to rock quickly.
    vec3 weights = pow(abs(normal), vec3(4.0));
    weights /= weights.x + weights.y + weights.z;
    vec3 p = inWorldPosition * kTextureScale;
    vec3 side = texture(sideTexture, p.zy).rgb;
    vec3 front = texture(frontTexture, p.xy).rgb;
    vec3 up = texture(upTexture, p.xz).rgb;
    return side * weights.x + up * weights.y + front * weights.z;
}

// --- Sun shadow lookup (copy with the two bindings above into any lit shader) ---
// The three cascades lie side by side in one image, 2048 texels each. The
// cascade is chosen by view distance against the split distances; the
// position is pushed out along the normal by about a texel of that cascade
// (no acne on slopes facing away from the sun's grazing light) and compared
// at four points half a texel apart, each itself a 2 x 2 filtered comparison.
// Returns 1 for lit, 0 for shadowed.
const float kShadowCascades = 3.0;
const float kShadowTile = 2048.0;

float sunShadow(vec3 worldPosition, vec3 normal, float viewDepth) {
    int cascade = viewDepth < lightSpace.splits.x ? 0 : (viewDepth < lightSpace.splits.y ? 1 : 2);
    if (viewDepth >= lightSpace.splits.z) {
        return 1.0;
    }
    mat4 m = lightSpace.lightMatrices[cascade];
    float texelWorld = 2.0 / (length(vec3(m[0][0], m[1][0], m[2][0])) * kShadowTile);
    vec4 clip = m * vec4(worldPosition + normal * (1.5 * texelWorld), 1.0);
    vec3 ndc = clip.xyz / clip.w;
    vec2 uv = ndc.xy * 0.5 + 0.5;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))) || ndc.z > 1.0) {
        return 1.0;
    }
    // Keep the filter taps inside this cascade's tile.
    float halfTexel = 1.0 / kShadowTile;
    uv = clamp(uv, vec2(halfTexel), vec2(1.0 - halfTexel));
    vec2 texel = vec2(1.0 / (kShadowTile * kShadowCascades), 1.0 / kShadowTile);
    vec2 base = vec2((float(cascade) + uv.x) / kShadowCascades, uv.y);
    float lit = texture(shadowMap, vec3(base + vec2(-0.5, -0.5) * texel, ndc.z))
              + texture(shadowMap, vec3(base + vec2(0.5, -0.5) * texel, ndc.z))
              + texture(shadowMap, vec3(base + vec2(-0.5, 0.5) * texel, ndc.z))
              + texture(shadowMap, vec3(base + vec2(0.5, 0.5) * texel, ndc.z));
    // Fade out towards the end of the last cascade instead of a hard line.
    float fade = smoothstep(0.85 * lightSpace.splits.z, lightSpace.splits.z, viewDepth);
    return mix(lit * 0.25, 1.0, fade);
}

void main() {
    vec3 normal = normalize(inNormal);
    switch (push.viewMode) {
    case 0: // object index: the terrain is object 0
        outColor = vec4(0.2, 0.2, 0.2, 1.0);
        return;
    case 1:
        outColor = vec4(normal * 0.5 + 0.5, 1.0);
        return;
    case 2:
        outColor = vec4(inTexCoord, 0.0, 1.0);
        return;
    case 3:
        outColor = vec4(0.9, 0.9, 0.9, 1.0);
        return;
    case 5: {
        float depth = (inViewDepth - camera.near) / (camera.far - camera.near);
        outColor = vec4(vec3(pow(clamp(depth, 0.0, 1.0), 0.4)), 1.0);
        return;
    }
    default:
        break;
    }
    vec3 toSun = -normalize(sun.direction.xyz);
    float diffuse = max(dot(normal, toSun), 0.0);
    vec3 albedo = surfaceColour(normal);
    vec3 ambient = vec3(0.35, 0.38, 0.45);
    float shadow = diffuse > 0.0 ? sunShadow(inWorldPosition, normal, inViewDepth) : 1.0;
    vec3 lit = albedo * (ambient + sun.color.rgb * diffuse * shadow);
    // A little haze with distance.
    float haze = clamp((inViewDepth - 60.0) / 300.0, 0.0, 0.6);
    vec3 colour = mix(lit, vec3(0.55, 0.65, 0.75), haze);
    // The swapchain is UNORM: encode for the display here.
    outColor = vec4(pow(colour, vec3(1.0 / 2.2)), 1.0);
}
