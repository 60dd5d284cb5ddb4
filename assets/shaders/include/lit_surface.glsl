// What a vertex shader hands the lit objects' fragment shader (phong.frag.glsl):
// the surface point, its normal and texture coordinate, and what the pixels
// would otherwise work out each for themselves: the cascades' positions
// (include/light_space.glsl), the distance along the view and the direction
// to the sun. Needs the camera block (include/camera.glsl).
#ifndef LIT_SURFACE_GLSL
#define LIT_SURFACE_GLSL

#include "include/lights.glsl"
#include "include/light_space.glsl"

layout(location = 0) out vec3 outWorldPosition;
layout(location = 1) out vec3 outNormal;
layout(location = 2) out vec2 outTexCoord;
layout(location = 3) out vec3 outShadow0;
layout(location = 4) out vec3 outShadow1;
layout(location = 5) out vec3 outShadow2;
layout(location = 6) out float outViewDepth;
layout(location = 7) flat out vec3 outToSun;

// `normal` may carry the model's scale; the fragment normalizes it again.
void writeLitSurface(vec3 world, vec3 normal, vec2 texCoord) {
    outWorldPosition = world;
    outNormal = normal;
    outTexCoord = texCoord;
    sunShadowPositions(world, normalize(normal), outShadow0, outShadow1, outShadow2);
    outViewDepth = -(camera.view * vec4(world, 1.0)).z;
    outToSun = -normalize(sun.direction.xyz);
}

#endif
