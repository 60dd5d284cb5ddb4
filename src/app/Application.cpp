#include "app/Application.hpp"

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

#include <imgui.h>

#include "rhi/Image.hpp"
#include "rhi/PipelineBuilder.hpp"
#include "ui/DebugLayer.hpp"
#include "wsi/KeyMap.hpp"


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

/// Seconds since the kernel started this process (its start time in
/// /proc/self/stat against the boot clock), or -1 when it cannot be read.
double secondsSinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold blanks: count fields after it.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) {
    return -1.0;
  }
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  constexpr int kStartTimeField = 20; // the 22nd field, the 20th after the name
  for (int i = 0; i < kStartTimeField && fields >> field; ++i) {
  }
  const long ticks = ::sysconf(_SC_CLK_TCK);
  timespec boot{};
  if (!fields || ticks <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0) {
    return -1.0;
  }
  const double started = std::stod(field) / static_cast<double>(ticks);
  return static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) * 1e-9 - started;
}

int64_t nowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
} // namespace

Application::Application(ApplicationDescription description) : mPlayerFolders(std::move(description.playerFolders)) {
  mWindow = std::make_shared<wsi::SDLWindow>(
      wsi::WindowDescription{.width = description.width, .height = description.height, .title = description.title});
  mVulkanContext = rhi::VulkanContext::create({mWindow, description.configureDeviceExtensions});
  // Before the first pipeline is built, the UI's among them.
  if (!mPlayerFolders.cache.empty()) {
    mBuildCaches = rhi::BuildCaches::open(mVulkanContext->getDevice(), mPlayerFolders.cache);
  }
  mFrameTargets = std::make_shared<FrameTargets>(mVulkanContext);
  auto pass = ImGuiPass::create({mWindow.get(), mVulkanContext.get(), mPlayerFolders.config});
  if (!pass) {
    fatal("Failed to initialize ImGui: {}", errorText(pass.error()));
  }
  mImGuiPass = std::move(*pass);
  mImGuiPass->keepSettings(mSettings);
  mOutlineSubscription = followOutlineThreshold(mSettings, *mFrameTargets);
  // The window follows the setting, whoever flips it; the new size reaches
  // the swapchain as a window event.
  mFullscreenSubscription = mSettings.subscribe([this](const Settings& now, const Settings& before) {
    if (now.fullscreen != before.fullscreen) {
      applyFullscreen(now.fullscreen);
    }
  });
  if (mSettings.get().fullscreen) {
    applyFullscreen(true);
  }
}

void Application::applyFullscreen(bool fullscreen) {
  if (const auto done = mWindow->setFullscreen(fullscreen); !done) {
    spdlog::warn("Fullscreen {} refused: {}", fullscreen ? "ON" : "OFF", done.error());
    return;
  }
  spdlog::info("Fullscreen: {}", fullscreen ? "ON" : "OFF");
}

Application::~Application() {
  mOutlineSubscription = {};
  mWindow.reset();
  mVulkanContext.reset();
  mImGuiPass.reset();
  mLayers.clear();
  mFrameTargets.reset();
  mScene.reset();
  // Last: the pipeline cache then holds whatever was built until the end.
  mBuildCaches.reset();
}

void Application::run() {
  mDebugLayer = &registerLayer<DebugLayer>(*mScene, mSettings, mVulkanContext, mFrameTargets);
  mRunning = true;
  int64_t previous = nowNanoseconds();
  int skipped = 0; ///< frames in a row with nothing to draw on
  while (mRunning) {
    SDL_Event event;
    // Minimised, nothing is drawn and nothing moves on: sleep until an event
    // comes instead of spinning a core, and leave the time asleep out of the
    // next frame.
    if (mPaused && SDL_WaitEvent(&event)) {
      handleEvent(event);
      previous = nowNanoseconds();
    }
    // The same while the surface settles (a window dragged to a new size):
    // a short wait, cut short by the next event, before trying again.
    if (skipped > 0) {
      if (const int wait = skippedFrameWaitMs(skipped); wait > 0 && SDL_WaitEventTimeout(&event, wait)) {
        handleEvent(event);
      }
      previous = nowNanoseconds();
    }
    while (SDL_PollEvent(&event)) {
      handleEvent(event);
    }
    const int64_t now = nowNanoseconds();
    const float dt = static_cast<float>(now - previous) / 1.0e9f;
    if (!mPaused) {
      if (frame(dt)) {
        if (skipped > 0) {
          spdlog::info("Drawing again after {} frame(s) with no surface to draw on.", skipped);
        }
        skipped = 0;
      } else {
        ++skipped;
      }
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
    if (event.key.key == keys::kQuit) {
      mRunning = false;
    }
    if (event.key.key == keys::kFullscreen && !event.key.repeat) {
      mSettings.change([](Settings& settings) { settings.fullscreen = !settings.fullscreen; });
    }
    if (event.key.scancode == keys::kDeveloperUi) {
      mImGuiVisible = !mImGuiVisible;
      spdlog::debug("Toggled ImGUI: {}", mImGuiVisible ? "ON" : "OFF");
    }
    break;
  default: break;
  }
  // Quit, fullscreen and the UI toggle are handled above, so they work even while the UI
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

bool Application::frame(float rawDt) {
  // A window of no size has no surface to draw on; minimising pauses the
  // loop, and this covers a window shrunk to nothing some other way.
  const VkExtent2D size = mWindow->getFramebufferSize();
  if (size.width == 0 || size.height == 0) {
    return false;
  }
  auto begun = mVulkanContext->beginFrame();
  if (!begun) {
    fatal("Failed to begin new frame: {}", errorText(begun.error()));
  }
  // No image this time: nothing is drawn and nothing moves on, as while
  // minimised; the next try starts from a new swapchain.
  if (!*begun) {
    return false;
  }
  rhi::Frame& current = **begun;
  if (mVulkanContext->getSwapchainRevision() != mSwapchainRevision) {
    mSwapchainRevision = mVulkanContext->getSwapchainRevision();
    const vk::Extent2D extent = mVulkanContext->getSwapchain()->getExtent();
    mFrameTargets->resize(extent);
    for (const auto& layer : mLayers) {
      layer->onSwapchainRecreated(extent);
    }
  }

  for (const auto& layer : mLayers) {
    layer->onFrameTime(rawDt);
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
  // The UI shows the layers as they now stand; what its widgets change (the
  // settings, the sun, the camera's distance) is changed before the scene's
  // blocks are written and before anything is recorded.
  mImGuiPass->buildFrame([this] { buildUi(); });
  if (mScene) {
    mScene->update(dt, current);
  }
  recordFrame(current);
  mVulkanContext->endFrame(current);
  if (!mFirstFramePresented) {
    mFirstFramePresented = true;
    onFirstFramePresented();
  }
  return true;
}

// Everything the start builds is built by now (or, for pipelines the first
// frame did not bind, about to be): say how long it took and what the shader
// cache gave, and keep the pipeline cache at once (a run that ends in a crash
// still leaves it for the next start).
void Application::onFirstFramePresented() {
  const double seconds = secondsSinceProcessStart();
  if (seconds >= 0.0) {
    spdlog::info("First frame presented {:.2f} s after start.", seconds);
  }
  if (mBuildCaches) {
    rhi::PipelineBuilder::waitForBuilds();
    const rhi::ShaderCache& shaders = mBuildCaches->getShaderCache();
    spdlog::info("Shaders: {} compiled, {} from cache.", shaders.compiledCount(), shaders.loadedCount());
    mBuildCaches->getPipelineCache().save();
  }
}

// The frame, in the order the GPU runs it: the sun's shadow cascades, the main
// pass (the game's world, or the debug renderer's view in its place) and the
// post pass over it (outlines), the one pass at the window's resolution (the
// race's clock and counter, then the UI built before recording), and the
// hand-over of the swapchain image to presentation.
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
  mFrameTargets->beginWindowPass(frame);
  for (const auto& layer : mLayers) {
    if (draws(*layer)) {
      layer->renderWindowPass(frame);
    }
  }
  mImGuiPass->record(frame);
  mFrameTargets->endWindowPass(frame);

  rhi::Swapchain* swapchain = mVulkanContext->getSwapchain();
  rhi::recordBarrier(frame.commandBuffer, swapchain->transitionImage(frame.imageIndex, rhi::kPresentState));
}

void Application::buildUi() {
  for (const auto& layer : mLayers) {
    layer->buildOverlay();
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
    layer->buildDeveloperUi();
  }
}

} // namespace ovra
