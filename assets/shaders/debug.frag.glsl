#version 460
// The debug views, numbered as the terrain shader numbers them:
// 0 object colour, 1 normals, 2 texture coordinates, 3 wireframe (drawn with
// line polygons, in the object's colour), 4 plain sun shading, 5 view depth.

#include "include/camera.glsl"
#include "include/lights.glsl"
#include "include/display.glsl"

layout(push_constant) uniform Push {
    mat4 model;
    vec4 color;
    int mode;
    int objectIndex;
} push;

layout(location = 0) in vec3 inNormal;
layout(location = 1) in vec2 inTexCoord;
layout(location = 2) in float inViewDepth;

layout(location = 0) out vec4 outColor;

void main() {
    vec3 normal = normalize(inNormal);
    switch (push.mode) {
    case 0:
    case 3:
        outColor = vec4(push.color.rgb, 1.0);
        return;
    case 1:
        outColor = vec4(normal * 0.5 + 0.5, 1.0);
        return;
    case 2:
        outColor = vec4(inTexCoord, 0.0, 1.0);
        return;
    case 5: {
        float depth = (inViewDepth - camera.near) / (camera.far - camera.near);
        outColor = vec4(vec3(pow(clamp(depth, 0.0, 1.0), 0.4)), 1.0);
        return;
    }
    default:
        break;
    }
    float diffuse = max(dot(normal, -normalize(sun.direction.xyz)), 0.0);
    vec3 lit = push.color.rgb * (vec3(0.35) + sun.color.rgb * diffuse);
    outColor = vec4(encodeForDisplay(lit), 1.0);
}
