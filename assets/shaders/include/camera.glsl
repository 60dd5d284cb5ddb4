// The scene's camera (set 0, binding 0), as Scene fills CameraUniform.
#ifndef CAMERA_GLSL
#define CAMERA_GLSL

layout(set = 0, binding = 0) uniform Camera {
    mat4 view;
    mat4 projection;
    mat4 inverseView;
    mat4 inverseProjection;
    vec4 position;
    float near;
    float far;
} camera;

#endif
