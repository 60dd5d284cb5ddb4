#pragma once
// The developer layer: an options window (tessellation, camera, sun, outline
// threshold), a switch between the orbit camera and a free-flying one, and a
// debug renderer that replaces the game's frame with diagnostic views of
// every object and the terrain, drawn into the frame's targets at the
// window's resolution (the depth view with the frame's outline pass over it).

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string_view>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "scene/ILayer.hpp"
#include "base/Settings.hpp"
#include "scene/DebugMode.hpp"
#include "scene/ICamera.hpp"

namespace ovra {

class FrameTargets;
class Scene;
class SettingsStore;
namespace rhi {
class Pipeline;
class VulkanContext;
} // namespace rhi

/// "ObjIndex", "Normal", ... for a mode value; "Unknown" for any other.
std::string_view debugModeName(int32_t mode);

/// The push-constant block of both debug pipelines (88 bytes).
struct DebugPush {
  glm::mat4 model;
  glm::vec4 color;
  int32_t mode;
  int32_t objectIndex;
};
static_assert(sizeof(DebugPush) == 88);

/// A colour from three 32-bit random draws: the top 24 bits of each, as
/// blue, green and red in [0, 1).
glm::vec4 objectColor(uint32_t blueDraw, uint32_t greenDraw, uint32_t redDraw);

/// Where and how a free camera must start to see exactly what a camera with
/// this uniform sees.
struct FreeCameraPose {
  float yaw;
  float pitch;
  float fovDegrees;
  glm::vec3 position;
};
FreeCameraPose freeCameraPoseFrom(const CameraUniform& uniform);

class DebugLayer final : public ILayer {
public:
  static constexpr float kMinTessellationFactor = 0.01f;
  static constexpr float kMaxTessellationFactor = 2.0f;
  static constexpr float kMinOrbitDistance = 3.0f;
  static constexpr float kMaxOrbitDistance = 100.0f;
  static constexpr float kMinEdgeThreshold = 0.000001f;
  static constexpr float kMaxEdgeThreshold = 0.0005f;
  static constexpr size_t kObjectColorCount = 16;

  /// The scene, the settings, the context and the frame's targets must
  /// outlive the layer.
  DebugLayer(Scene& scene, SettingsStore& settings, std::shared_ptr<rhi::VulkanContext> context,
             std::shared_ptr<FrameTargets> targets);
  ~DebugLayer() override;

  void onEvent(const SDL_Event& event) override;
  /// The options window and the debug renderer's window, when shown.
  void buildDeveloperUi() override;
  /// The debug renderer's view, when it is on: its main pass, and the
  /// outlines over the depth view.
  void render(const rhi::Frame& frame) override;

  bool isDebugRendererEnabled() const { return mDebugRendererEnabled; }
  bool isOptionsWindowVisible() const { return mOptionsWindowVisible; }
  bool isFreeCameraActive() const { return mFreeCameraActive; }
  DebugMode getDebugMode() const { return mDebugMode; }
  const glm::vec4& getObjectColor(size_t objectIndex) const { return mObjectColors[objectIndex % kObjectColorCount]; }

  /// Swaps between the orbit camera and a free camera that starts where the
  /// orbit camera looks from.
  void toggleCamera();

private:
  void createDebugPipeline();
  void createWireframePipeline();
  std::shared_ptr<rhi::Pipeline> buildPipeline(const char* name, bool wireframe) const;
  void drawOptionsWindow();
  /// True when a widget changed one of `edited`'s values.
  bool drawPlayerSettings(Settings& edited);
  void drawDebugRenderWindow();

  std::shared_ptr<FrameTargets> mTargets;
  std::shared_ptr<rhi::Pipeline> mDebugPipeline;
  std::shared_ptr<rhi::Pipeline> mWireframePipeline;
  std::mt19937 mRandomEngine;
  std::array<glm::vec4, kObjectColorCount> mObjectColors{};
  bool mDebugRendererEnabled = false;
  bool mOptionsWindowVisible = false;
  float mOrbitCameraDistance = 15.0f;
  DebugMode mDebugMode = DebugMode::Normal;
  bool mFreeCameraActive = false;
  std::unique_ptr<ICamera> mSavedCamera;
  std::unique_ptr<ICamera> mSpareCamera;
  // The sun sliders' own copies, read from the scene the first time the
  // options window is drawn; later changes by other code do not show here.
  bool mSunAnglesRead = false;
  float mSunAzimuth = 0.0f;
  float mSunElevation = 0.0f;
  Scene* mScene = nullptr;
  SettingsStore* mSettings = nullptr;
  std::shared_ptr<rhi::VulkanContext> mVulkanContext;
};

} // namespace ovra
