#pragma once
// GLSL sources of the shaders the GPU tests build pipelines from, written to
// a scratch directory by the tests that use them.

#include <string_view>

namespace ovra::test::shaders {

/// Mesh vertex at locations 0-2, per-instance model matrix at 3-6.
inline constexpr std::string_view kTriangleVert = R"(#version 460
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;
layout(location = 3) in mat4 inModel;
layout(location = 0) out vec2 outTexCoord;
void main() {
  outTexCoord = inTexCoord + inNormal.xy * 0.0;
  gl_Position = inModel * vec4(inPosition, 1.0);
}
)";

/// Set 0: a tint per frame; set 1: a texture; push constant: a scale.
inline constexpr std::string_view kTriangleFrag = R"(#version 460
layout(set = 0, binding = 0) uniform Tint { vec4 tint; };
layout(set = 1, binding = 0) uniform sampler2D albedo;
layout(push_constant) uniform Push { vec4 scale; } push;
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
void main() {
  outColor = tint * texture(albedo, inTexCoord) * push.scale;
}
)";

/// Mesh vertex only, positions passed through for tessellation.
inline constexpr std::string_view kPatchVert = R"(#version 460
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;
void main() {
  gl_Position = vec4(inPosition + inNormal * 0.0 + vec3(inTexCoord, 0.0) * 0.0, 1.0);
}
)";

inline constexpr std::string_view kPatchTesc = R"(#version 460
layout(vertices = 3) out;
void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  if (gl_InvocationID == 0) {
    gl_TessLevelInner[0] = 2.0;
    gl_TessLevelOuter[0] = 2.0;
    gl_TessLevelOuter[1] = 2.0;
    gl_TessLevelOuter[2] = 2.0;
  }
}
)";

inline constexpr std::string_view kPatchTese = R"(#version 460
layout(triangles, equal_spacing, ccw) in;
void main() {
  gl_Position = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position +
                gl_TessCoord.z * gl_in[2].gl_Position;
}
)";

/// A solid colour from the push constant.
inline constexpr std::string_view kSolidFrag = R"(#version 460
layout(push_constant) uniform Push { vec4 color; } push;
layout(location = 0) out vec4 outColor;
void main() {
  outColor = push.color;
}
)";

} // namespace ovra::test::shaders
