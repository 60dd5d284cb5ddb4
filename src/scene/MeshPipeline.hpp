#pragma once
// What the objects drawn in the main pass share: the scene's depth format,
// the push-constant blocks of the lit and the shadow pipelines, and one way
// to start a mesh pipeline whose colour format is the swapchain's.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "rhi/GraphicsPipelineState.hpp"
#include "rhi/PipelineBuilder.hpp"

namespace ovra {

namespace rhi {
class Descriptor;
class VulkanContext;
} // namespace rhi

/// The depth buffer of the main pass and the shadow map.
inline constexpr vk::Format kSceneDepthFormat = vk::Format::eD32Sfloat;

/// The block of the phong-lit pipelines (the car, the trees and the exhaust
/// puffs), read by both stages; the shaders declare it once, in
/// assets/shaders/include/lit_push.glsl, with the same member names.
struct PhongPushConstants {
  glm::mat4 model{1.0f};
  glm::vec4 colour{1.0f};
  glm::vec4 lighting{0.0f}; ///< ambient, diffuse, specular strength, shininess
  int32_t unlit = 0;        ///< non-zero: plain colour, no lighting
  int32_t textured = 0;     ///< non-zero: colour × texture at set 1, binding 0
  /// Which part of a mesh under a view fade this draw takes (ViewFadePart).
  int32_t viewFadePart = 0;
  int32_t padding = 0; ///< std430 puts the next vec4 at 112
  /// A point kept in sight through this mesh and the radius of the clear
  /// tube towards it (the fragment shader dithers the mesh away there); a
  /// radius of 0, the default, draws the mesh whole.
  glm::vec4 viewFade{0.0f};
};

/// The parts of a mesh under a view fade, drawn in one draw or in two. The
/// outline pass finds edges in the depth buffer, so a fade that only
/// discards leaves a dithered depth there and every hole is outlined. Drawn
/// in two, the faded part goes after the world behind it and writes depth
/// at its holes too, showing what was drawn there: no edges inside.
enum class ViewFadePart : int32_t {
  Whole = 0,    ///< the mesh with the faded pixels discarded
  Unfaded = 1,  ///< only where the fade does not reach
  Faded = 2,    ///< only where it does; needs alpha blending: holes have alpha 0
};
static_assert(sizeof(PhongPushConstants) == 128, "the phong shaders expect a 128-byte block");
static_assert(offsetof(PhongPushConstants, viewFade) == 112);

/// The block of the shadow pipelines: where the mesh is and the cascade's light.
struct ShadowPushConstants {
  glm::mat4 model{1.0f};
  glm::mat4 lightViewProjection{1.0f};
};
static_assert(sizeof(ShadowPushConstants) == 128, "the shadow shaders expect a 128-byte block");

struct MeshPipelineInfo {
  std::string_view name;
  std::string_view vertexShader;   ///< path under the working directory; must outlive the builder
  std::string_view fragmentShader; ///< likewise
  std::shared_ptr<rhi::Descriptor> sceneDescriptor;
  uint32_t pushConstantSize = 0; ///< one range for both stages; none when 0
  vk::PipelineColorBlendAttachmentState blend = rhi::kOpaqueBlend;
};

/// A builder for a mesh of `Vertex` records at binding 0 drawn in the main
/// pass: the scene descriptor at set 0 (when given), the push-constant range,
/// both shaders, the swapchain's colour format and the scene's depth format.
/// The caller adds what is its own (a texture at set 1, an instance binding)
/// and builds.
rhi::PipelineBuilder meshPipeline(const rhi::VulkanContext& context, const MeshPipelineInfo& info);

/// The rasterizer's depth bias of every shadow pipeline, against acne on
/// surfaces that face the sun at a grazing angle.
void applyShadowBias(rhi::GraphicsPipelineState& state);

} // namespace ovra
