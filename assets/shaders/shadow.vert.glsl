#version 460
// Object casters: depth only, model then cascade matrix.

layout(push_constant) uniform Push {
    mat4 model;
    mat4 lightViewProjection;
} push;

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

void main() {
    gl_Position = push.lightViewProjection * push.model * vec4(inPosition, 1.0);
}
