/*
 * Draws the scene in a chosen diagnostic view and builds the windows that pick the view and tune
 * the scene. Key events only flip two flags, which render and buildDeveloperUi read later. Widget
 * edits take three routes: settings go to the shared store, camera distance and sun angles go
 * straight to the scene, and the view mode stays in the layer until render reads it. Switching
 * cameras moves ownership between scene and layer, so the orbit camera survives while the free one
 * is in use.
 */
#include "ui/DebugLayer.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <imgui.h>

#include "base/Settings.hpp"
#include "base/Log.hpp"
#include "rhi/Pipeline.hpp"
#include "rhi/PipelineBuilder.hpp"
#include "scene/FrameTargets.hpp"
#include "scene/FreeCamera.hpp"
#include "scene/Geometry.hpp"
#include "scene/OrbitCamera.hpp"
#include "scene/Scene.hpp"
#include "scene/Terrain.hpp"
#include "scene/MeshPipeline.hpp"
#include "wsi/KeyMap.hpp"

namespace ovra {

namespace {
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kTwoToMinus24 = 1.0f / 16777216.0f;
constexpr vk::ClearColorValue kBackground{std::array{0.0f, 0.0f, 0.0f, 1.0f}};

const ImVec2 kOptionsWindowPosition{20.0f, 160.0f};
const ImVec2 kDebugWindowPosition{900.0f, 20.0f};

struct ModeButton {
  DebugMode mode;
  const char* label;
  const char* description;
};
constexpr std::array kModeButtons{
    ModeButton{DebugMode::ObjIndex, "ObjIndex", "Random colored objects"},
    ModeButton{DebugMode::Normal, "Normals", "Visualize vertex normals"},
    ModeButton{DebugMode::UV, "UV", "Visualize vertex UVs"},
    ModeButton{DebugMode::Wireframe, "Wireframe", "Show wireframe"},
    ModeButton{DebugMode::Depth, "Depth", "Show depth buffer"},
};

const char* onOff(bool on) { return on ? "ON" : "OFF"; }

float swapchainAspect(const rhi::VulkanContext& context) {
  const vk::Extent2D extent = context.getSwapchain()->getExtent();
  return static_cast<float>(extent.width) / static_cast<float>(extent.height);
}

// A slider over the window's full width with its label hidden.
bool fullWidthSlider(const char* text, const char* id, float* value, float min, float max, const char* format) {
  ImGui::TextUnformatted(text);
  ImGui::SetNextItemWidth(-1.0f);
  return ImGui::SliderFloat(id, value, min, max, format);
}
} // namespace

// Takes the raw number, so a value outside the enum still gets a name. The cases must match
// DebugMode's numeric values, since the debug window casts its mode to reach them.
std::string_view debugModeName(int32_t mode) {
  switch (mode) {
  case 0: return "ObjIndex";
  case 1: return "Normal";
  case 2: return "UV";
  case 3: return "Wireframe";
  case 4: return "Game";
  case 5: return "Depth";
  default: return "Unknown";
  }
}

glm::vec4 objectColor(uint32_t blueDraw, uint32_t greenDraw, uint32_t redDraw) {
  // A float holds 24 significant bits, so the shifted draw converts exactly and cannot round up to
  // 1. A draw of 0x80000000 becomes 8388608 and then 0.5; 0xFFFFFFFF becomes 16777215 / 16777216,
  // just under 1.
  auto unit = [](uint32_t draw) { return static_cast<float>(draw >> 8) * kTwoToMinus24; };
  return {unit(redDraw), unit(greenDraw), unit(blueDraw), 1.0f};
}

// Yaw and pitch come out in radians, the field of view in degrees; roll is not carried over.
// Rounding can push a unit vector's y slightly past 1, where asin would give NaN, hence the clamp.
FreeCameraPose freeCameraPoseFrom(const CameraUniform& uniform) {
  // The view matrix's third row is the camera's backward axis in world space.
  const glm::mat4& v = uniform.view;
  const glm::vec3 forward = glm::normalize(glm::vec3(-v[0][2], -v[1][2], -v[2][2]));
  // The inverse of directionFromAngles.
  const float pitch = std::asin(std::clamp(forward.y, -1.0f, 1.0f));
  // Looking along -z, forward (0, 0, -1), gives yaw 0; looking along +x gives pi/2.
  const float yaw = std::atan2(forward.x, -forward.z);
  // In a perspective projection the size of [1][1] is 1 / tan(fov / 2), and its sign tells only
  // whether y is flipped, so the sign is dropped. A value of 1 gives 2 * atan(1), which is 90
  // degrees.
  const float fov = 2.0f * std::atan(1.0f / std::abs(uniform.projection[1][1])) * kRadiansToDegrees;
  return {yaw, pitch, fov, glm::vec3(uniform.position)};
}

DebugLayer::DebugLayer(Scene& scene, SettingsStore& settings, std::shared_ptr<rhi::VulkanContext> context,
                       std::shared_ptr<FrameTargets> targets)
    : mTargets(std::move(targets)), mScene(&scene), mSettings(&settings), mVulkanContext(std::move(context)) {
  // Building the pipelines needs the scene's descriptor and the context's device, so both pointers
  // are set in the initializer list first.
  createDebugPipeline();
  createWireframePipeline();
  mRandomEngine.seed(std::random_device{}());
  for (glm::vec4& color : mObjectColors) {
    // Separate statements fix the order of the draws; as arguments of one call they could run in
    // any order.
    const uint32_t blue = mRandomEngine();
    const uint32_t green = mRandomEngine();
    const uint32_t red = mRandomEngine();
    color = objectColor(blue, green, red);
  }
}

DebugLayer::~DebugLayer() {
  // The context's share goes before the pipelines built on its device, which relies on the
  // constructor's rule that the context outlives the layer.
  mVulkanContext.reset();
  mSpareCamera.reset();
  mSavedCamera.reset();
  mWireframePipeline.reset();
  mDebugPipeline.reset();
  mTargets.reset();
}

void DebugLayer::createDebugPipeline() { mDebugPipeline = buildPipeline("DebugPipeline", false); }

void DebugLayer::createWireframePipeline() { mWireframePipeline = buildPipeline("DebugWireframePipeline", true); }

std::shared_ptr<rhi::Pipeline> DebugLayer::buildPipeline(const char* name, bool wireframe) const {
  rhi::PipelineBuilder builder = meshPipeline(*mVulkanContext, {.name = name,
                                                               .vertexShader = "assets/shaders/debug.vert.glsl",
                                                               .fragmentShader = "assets/shaders/debug.frag.glsl",
                                                               .sceneDescriptor = mScene->getDescriptor(),
                                                               .pushConstantSize = sizeof(DebugPush)});
  if (wireframe) {
    builder.configure(
        [](rhi::GraphicsPipelineState& state) { state.rasterization.polygonMode = vk::PolygonMode::eLine; });
  }
  return builder.build(mVulkanContext->getDevice());
}

void DebugLayer::onEvent(const SDL_Event& event) {
  if (event.type != SDL_EVENT_KEY_DOWN) {
    return;
  }
  if (event.key.scancode == keys::kDebugRenderer) {
    mDebugRendererEnabled = !mDebugRendererEnabled;
    spdlog::debug("Toggled debug renderer: {}", onOff(mDebugRendererEnabled));
  }
  if (event.key.scancode == keys::kOptionsWindow) {
    mOptionsWindowVisible = !mOptionsWindowVisible;
    spdlog::debug("Toggled options window: {}", onOff(mOptionsWindowVisible));
  }
}

void DebugLayer::render(const rhi::Frame& frame) {
  if (!mDebugRendererEnabled) {
    return;
  }
  const vk::CommandBuffer cmd = frame.commandBuffer;
  mTargets->beginMainPass(frame, kBackground, PassSize::Window);

  const bool wireframe = mDebugMode == DebugMode::Wireframe;
  const rhi::Pipeline& pipeline = wireframe ? *mWireframePipeline : *mDebugPipeline;
  std::vector<DebugDraw> draws;
  const auto& objects = mScene->getObjects();
  for (size_t i = 0; i < objects.size(); ++i) {
    draws.clear();
    objects[i]->collectDebugDraws(draws);
    if (draws.empty()) {
      continue;
    }
    pipeline.bind(frame, cmd);
    for (const DebugDraw& draw : draws) {
      if (draw.geometry == nullptr) {
        continue;
      }
      // The index is the object's, not the draw's, so all parts of one object share a colour.
      // Colours repeat after 16 objects: index 17 gets the colour of index 1.
      const DebugPush push{draw.model, getObjectColor(i), static_cast<int32_t>(mDebugMode), static_cast<int32_t>(i)};
      pipeline.pushConstants(&push, cmd);
      draw.geometry->draw(frame);
    }
  }
  if (Terrain* terrain = mScene->getTerrain()) {
    terrain->draw(frame, mDebugMode);
  }
  if (wireframe) {
    // In wireframe mode each object gets a second turn inside the same pass, including those that
    // gave no debug draws above.
    for (const auto& object : objects) {
      object->renderWireframe(frame);
    }
  }
  mTargets->endMainPass(frame);

  // The depth view shows the outlines the game would draw over it, in the
  // debug views' hard red.
  std::optional<OutlineSettings> outline;
  // Without a camera there are no near and far planes to pass on, so the outline stays empty and
  // the post pass runs without it.
  if (mDebugMode == DebugMode::Depth && mScene->getCamera() != nullptr) {
    const CameraUniform camera = mScene->getCamera()->getCameraUniform();
    outline = OutlineSettings{.nearPlane = camera.near, .farPlane = camera.far, .style = OutlineStyle::Debug};
  }
  mTargets->renderPostPass(frame, outline);
}

void DebugLayer::buildDeveloperUi() {
  if (mOptionsWindowVisible) {
    drawOptionsWindow();
  }
  if (mDebugRendererEnabled) {
    drawDebugRenderWindow();
  }
}

void DebugLayer::drawOptionsWindow() {
  // First-use places keep the windows apart from the heads-up window; after
  // that Dear ImGui's saved layout wins.
  ImGui::SetNextWindowPos(kOptionsWindowPosition, ImGuiCond_FirstUseEver);
  ImGui::Begin("Options");
  ImGui::TextUnformatted("Hint: Toggle with [O]");

  // Edits go to a copy, and through the store to whoever follows them, only
  // when a widget changed a value.
  Settings edited = mSettings->get();
  // Results are gathered with |=, which evaluates its right side each time; a short-circuiting ||
  // would stop drawing the later widgets once one had changed.
  bool changed = false;
  ImGui::SeparatorText("Terrain");
  changed |= fullWidthSlider("Tessellation factor:", "##tessellationFactor", &edited.tessellationFactor,
                             kMinTessellationFactor, kMaxTessellationFactor, "%.2f");

  ImGui::SeparatorText("Camera");
  // Null unless the scene's camera is an orbit camera. When it is one, the distance is read again
  // each frame, so changes made elsewhere show in the slider.
  auto* orbit = dynamic_cast<OrbitCamera*>(mScene->getCamera());
  if (orbit != nullptr) {
    mOrbitCameraDistance = orbit->getDistance();
  }
  // The slider call comes first in the condition so that it is drawn even without an orbit camera.
  // A value dragged then reaches no camera, and is overwritten once an orbit camera is back.
  if (fullWidthSlider("Orbit camera distance:", "##orbitCameraDistance", &mOrbitCameraDistance, kMinOrbitDistance,
                      kMaxOrbitDistance, "%.1f") &&
      orbit != nullptr) {
    orbit->setDistance(mOrbitCameraDistance);
  }
  ImGui::Text("Current camera: %s", mFreeCameraActive ? "Free" : "Orbit");
  if (ImGui::Button("Toggle camera")) {
    // The orbit pointer must not be relied on as the scene's camera after this call, which may
    // swap it out.
    toggleCamera();
  }

  ImGui::SeparatorText("Sun light");
  if (!mSunAnglesRead) {
    mSunAzimuth = mScene->getSunAzimuth();
    mSunElevation = mScene->getSunElevation();
    mSunAnglesRead = true;
  }
  if (fullWidthSlider("Azimuth:", "##sunAzimuth", &mSunAzimuth, 0.0f, 360.0f, "%.1f°")) {
    // Both angles go in one call, so moving one slider also sends the other's held copy.
    mScene->setSunAngles(mSunAzimuth, mSunElevation);
  }
  if (fullWidthSlider("Elevation:", "##sunElevation", &mSunElevation, 0.0f, 90.0f, "%.1f°")) {
    mScene->setSunAngles(mSunAzimuth, mSunElevation);
  }

  ImGui::SeparatorText("Edge Detection");
  changed |= fullWidthSlider("Threshold:", "##edgeThreshold", &edited.edgeThreshold, kMinEdgeThreshold,
                             kMaxEdgeThreshold, "%.6f");

  changed |= drawPlayerSettings(edited);
  if (changed) {
    mSettings->set(edited);
  }
  // Dear ImGui needs End after each Begin, even when Begin returns false for a collapsed window.
  ImGui::End();
}

bool DebugLayer::drawPlayerSettings(Settings& edited) {
  // The player's choices, kept in "imgui.ini".
  ImGui::SeparatorText("Game");
  // The list's order is the menu's (kQualities).
  ImGui::TextUnformatted("Quality:");
  ImGui::SetNextItemWidth(-1.0f);
  bool changed = false;
  const std::string chosen(qualityName(edited.quality));
  if (ImGui::BeginCombo("##quality", chosen.c_str())) {
    for (const Quality quality : kQualities) {
      const std::string name(qualityName(quality));
      if (ImGui::Selectable(name.c_str(), quality == edited.quality) && quality != edited.quality) {
        edited.quality = quality;
        changed = true;
      }
    }
    // Unlike End for a window, EndCombo may be called only when BeginCombo returned true.
    ImGui::EndCombo();
  }
  if (edited.quality == Quality::Auto) {
    ImGui::Text("Resolution scale held: %.2f", mTargets->getResolutionScale());
  }
  changed |= ImGui::Checkbox("Ghost of the best run", &edited.ghost);
  changed |= ImGui::Checkbox("Chase camera [C]", &edited.chaseCamera);
  changed |= ImGui::Checkbox("Mute [M]", &edited.mute);
  return changed;
}

void DebugLayer::drawDebugRenderWindow() {
  ImGui::SetNextWindowPos(kDebugWindowPosition, ImGuiCond_FirstUseEver);
  ImGui::Begin("Debug Render Options");
  ImGui::TextUnformatted("Hint: Toggle with [K]");
  // The title is built before the buttons run, so a click shows in it from the next frame.
  const std::string current = fmt::format("Current Mode: {}", debugModeName(static_cast<int32_t>(mDebugMode)));
  ImGui::SeparatorText(current.c_str());
  for (const ModeButton& button : kModeButtons) {
    if (ImGui::SmallButton(button.label)) {
      mDebugMode = button.mode;
    }
    ImGui::SameLine();
    ImGui::TextUnformatted(button.description);
  }
  ImGui::End();
}

void DebugLayer::toggleCamera() {
  if (mFreeCameraActive) {
    // The free camera is kept until the next switch back replaces it or the layer goes. Switching
    // to free again builds a new one from the orbit view, so the earlier free pose is not
    // restored.
    mSpareCamera = mScene->takeCamera();
    mScene->setCamera(std::move(mSavedCamera));
    mFreeCameraActive = false;
    return;
  }
  ICamera* current = mScene->getCamera();
  if (current == nullptr) {
    return;
  }
  const CameraUniform uniform = current->getCameraUniform();
  const FreeCameraPose pose = freeCameraPoseFrom(uniform);
  // The new camera is complete before the scene gives up its own, so an exception while building
  // it leaves the scene's camera in place. The near and far planes carry over; the aspect comes
  // from the swapchain.
  auto free = std::make_unique<FreeCamera>(swapchainAspect(*mVulkanContext), pose.fovDegrees, uniform.near,
                                           uniform.far);
  free->setYaw(pose.yaw);
  free->setPitch(pose.pitch);
  free->setPosition(pose.position);
  mSavedCamera = mScene->takeCamera();
  mScene->setCamera(std::move(free));
  mFreeCameraActive = true;
}

} // namespace ovra
