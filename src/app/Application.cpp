#include "app/Application.hpp"

#include <chrono>

#include <imgui.h>

#include "rhi/Image.hpp"
#include "ui/DebugLayer.hpp"


namespace ovra {

namespace {
/// What the layers must see whatever the UI holds: a key let go over a UI
/// window would otherwise stay held for them, and a pad plugged in then would
/// never be opened.
bool reachesLayersAlways(const SDL_Event& event) {
  switch (event.type) {
  case SDL_EVENT_KEY_UP:
  case SDL_EVENT_GAMEPAD_ADDED:
  case SDL_EVENT_GAMEPAD_REMOVED:
  case SDL_EVENT_JOYSTICK_ADDED:
  case SDL_EVENT_JOYSTICK_REMOVED:
    return true;
  default:
    return false;
  }
}

int64_t nowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
} // namespace

Application::Application(ApplicationDescription description) {
  mWindow = std::make_shared<wsi::SDLWindow>(
      wsi::WindowDescription{.width = description.width, .height = description.height, .title = description.title});
  mVulkanContext = rhi::VulkanContext::create({mWindow, description.configureDeviceExtensions});
  mFrameTargets = std::make_shared<FrameTargets>(mVulkanContext);
  auto pass = ImGuiPass::create({mWindow.get(), mVulkanContext.get()});
  if (!pass) {
    fatal("Failed to initialize ImGui: {}", errorText(pass.error()));
  }
  mImGuiPass = std::move(*pass);
  mImGuiPass->keepSettings(mSettings);
}

Application::~Application() {
  mWindow.reset();
  mVulkanContext.reset();
  mImGuiPass.reset();
  mLayers.clear();
  mFrameTargets.reset();
  mScene.reset();
}

void Application::run() {
  registerLayer<DebugLayer>(*mScene, mSettings, mVulkanContext, mFrameTargets);
  mDebugLayer = nullptr;
  for (const auto& layer : mLayers) {
    if (auto* debug = dynamic_cast<DebugLayer*>(layer.get())) {
      mDebugLayer = debug;
      break;
    }
  }
  mRunning = true;
  int64_t previous = nowNanoseconds();
  while (mRunning) {
    SDL_Event event;
    // Minimised, nothing is drawn and nothing moves on: sleep until an event
    // comes instead of spinning a core, and leave the time asleep out of the
    // next frame.
    if (mPaused && SDL_WaitEvent(&event)) {
      handleEvent(event);
      previous = nowNanoseconds();
    }
    while (SDL_PollEvent(&event)) {
      handleEvent(event);
    }
    const int64_t now = nowNanoseconds();
    const float dt = static_cast<float>(now - previous) / 1.0e9f;
    if (!mPaused) {
      frame(dt);
    }
    previous = now;
  }
}

void Application::handleEvent(const SDL_Event& event) {
  switch (event.type) {
  case SDL_EVENT_QUIT: mRunning = false; break;
  case SDL_EVENT_WINDOW_MINIMIZED:
    mPaused = true;
    spdlog::info("Paused application loop.");
    break;
  case SDL_EVENT_WINDOW_RESTORED:
    mVulkanContext->recreateSwapchain();
    mPaused = false;
    spdlog::info("Resuming application loop.");
    break;
  case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED: {
    // Something other than the user resized the window (it is not resizable):
    // the next frame is drawn at the new size. Some drivers would only say so
    // by calling the swapchain suboptimal, or not at all.
    const vk::Extent2D extent = mVulkanContext->getSwapchain()->getExtent();
    if (static_cast<uint32_t>(event.window.data1) != extent.width ||
        static_cast<uint32_t>(event.window.data2) != extent.height) {
      mVulkanContext->requestSwapchainRecreation();
    }
    break;
  }
  case SDL_EVENT_KEY_DOWN:
    if (event.key.key == SDLK_ESCAPE) {
      mRunning = false;
    }
    if (event.key.scancode == SDL_SCANCODE_I) {
      mImGuiVisible = !mImGuiVisible;
      spdlog::debug("Toggled ImGUI: {}", mImGuiVisible ? "ON" : "OFF");
    }
    break;
  default: break;
  }
  // Quit and the UI toggle are handled above, so they work even while the UI
  // holds the keyboard.
  mImGuiPass->processEvent(event);
  if (mImGuiPass->wantsInput() && !reachesLayersAlways(event)) {
    return;
  }
  for (auto it = mLayers.rbegin(); it != mLayers.rend(); ++it) {
    (*it)->onEvent(event);
  }
  if (mScene) {
    mScene->onEvent(event);
  }
}

void Application::frame(float rawDt) {
  // A window of no size has no surface to draw on; minimising pauses the
  // loop, and this covers a window shrunk to nothing some other way.
  const VkExtent2D size = mWindow->getFramebufferSize();
  if (size.width == 0 || size.height == 0) {
    return;
  }
  auto begun = mVulkanContext->beginFrame();
  if (!begun) {
    fatal("Failed to begin new frame: {}", errorText(begun.error()));
  }
  rhi::Frame& current = *begun;
  if (mVulkanContext->getSwapchainRevision() != mSwapchainRevision) {
    mSwapchainRevision = mVulkanContext->getSwapchainRevision();
    const vk::Extent2D extent = mVulkanContext->getSwapchain()->getExtent();
    mFrameTargets->resize(extent);
    for (const auto& layer : mLayers) {
      layer->onSwapchainRecreated(extent);
    }
  }

  const float dt = clampFrameTime(rawDt);
  const int steps = mAccumulator.advance(dt);
  for (int i = 0; i < steps; ++i) {
    for (const auto& layer : mLayers) {
      layer->fixedUpdate(kFixedStep);
    }
  }
  for (const auto& layer : mLayers) {
    layer->update(dt);
  }
  if (mScene) {
    mScene->update(dt, current);
  }
  recordFrame(current);
  mVulkanContext->endFrame(current);
}

// The frame, in the order the GPU runs it: the sun's shadow cascades, the main
// pass (the game's world, or the debug renderer's view in its place), the
// post pass over it (outlines), the heads-up pass at the window's resolution
// (the race's clock), the developer UI, and the hand-over of the
// swapchain image to presentation.
void Application::recordFrame(const rhi::Frame& frame) {
  if (mScene) {
    mScene->renderShadows(frame);
  }
  // The debug renderer's view takes the place of the game's.
  const bool debugView = mDebugLayer != nullptr && mDebugLayer->isDebugRendererEnabled();
  const auto draws = [&](const ILayer& layer) { return !debugView || &layer == mDebugLayer; };
  for (const auto& layer : mLayers) {
    if (draws(*layer)) {
      layer->render(frame);
    }
  }
  for (const auto& layer : mLayers) {
    if (draws(*layer)) {
      layer->renderPostPass(frame);
    }
  }
  for (const auto& layer : mLayers) {
    if (draws(*layer)) {
      layer->renderHud(frame);
    }
  }
  mImGuiPass->render(frame, [this] { drawHud(); });

  rhi::Swapchain* swapchain = mVulkanContext->getSwapchain();
  rhi::recordBarrier(frame.commandBuffer, swapchain->transitionImage(frame.imageIndex, rhi::kPresentState));
}

void Application::drawHud() {
  for (const auto& layer : mLayers) {
    layer->renderOverlay();
  }
  if (!mImGuiVisible) {
    return;
  }
  ImGui::Begin("OVRA Framework");
  ImGui::Text("GPU: %s", mVulkanContext->getDevice()->getName().c_str());
  const float fps = ImGui::GetIO().Framerate;
  ImGui::Text("FPS: %.2f (%.2gms)", fps, fps > 0.0f ? 1000.0f / fps : 0.0f);
  if (mScene && mScene->getCamera() != nullptr) {
    const glm::vec3 position = mScene->getCamera()->getPosition();
    ImGui::Text("Position: %.2f, %.2f, %.2f", position.x, position.y, position.z);
  }
  ImGui::End();
  for (const auto& layer : mLayers) {
    layer->renderImGui();
  }
}

} // namespace ovra
