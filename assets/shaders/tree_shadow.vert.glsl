#version 460
// A tree instance into one shadow cascade: instance matrix, then the pushed
// light view-projection.

layout(push_constant) uniform Shadow {
    mat4 lightViewProjection;
} push;

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;
layout(location = 3) in mat4 inInstance;

void main() {
    gl_Position = push.lightViewProjection * inInstance * vec4(inPosition, 1.0);
}
