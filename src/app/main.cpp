// Tarvik Dash: assembles the framework and the game and runs the loop.

#include <cstdio>
#include <exception>
#include <span>
#include <string_view>
#include <memory>

#include <numbers>

#include "app/Application.hpp"
#include "base/Log.hpp"
#include "game/Commands.hpp"
#include "game/GameLayer.hpp"
#include "rhi/Extensions.hpp"
#include "scene/OrbitCamera.hpp"
#include "scene/Scene.hpp"

namespace {
constexpr uint32_t kWindowWidth = 1280;
constexpr uint32_t kWindowHeight = 720;
// Compiled shaders and the pipeline cache, beside the assets the program runs
// with (the working directory is the build folder).
constexpr std::string_view kCacheFolder = "cache";

// The camera the game starts with: behind and above the car.
constexpr float kCameraAspect = 16.0f / 9.0f;
constexpr float kCameraFov = 65.0f;
constexpr float kCameraNear = 0.01f;
constexpr float kCameraFar = 512.0f;
constexpr float kCameraDistance = 15.0f;
constexpr float kCameraYaw = std::numbers::pi_v<float> / 2.0f;
constexpr float kCameraPitch = 0.5f;

void configureDeviceExtensions(ovra::rhi::Extensions& extensions) {
  extensions.add(VK_KHR_SWAPCHAIN_EXTENSION_NAME, ovra::rhi::ExtensionMode::Required)
      .add(VK_KHR_DEFERRED_HOST_OPERATIONS_EXTENSION_NAME, ovra::rhi::ExtensionMode::Required);
}
} // namespace

int main(int argc, char** argv) {
  ovra::configureLogging();
  // Commands that work on the race alone: no window, no GPU.
  const std::span<char*> args(argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0));
  if (args.size() == 2 && std::string_view(args[0]) == "--verify") {
    return tarvik::verifyRecordFile(args[1]);
  }
  if (args.size() == 2 && std::string_view(args[0]) == "--autopilot-run") {
    return tarvik::writeAutopilotRun(args[1]);
  }
  if (!args.empty()) {
    std::fprintf(stderr, "Usage: tarvik-dash [--verify RECORDS-FILE | --autopilot-run RECORDS-FILE]\n");
    return 2;
  }
  try {
    ovra::ApplicationDescription description{kWindowWidth, kWindowHeight, "Tarvik Dash", configureDeviceExtensions};
    description.cacheFolder = kCacheFolder;
    auto application = std::make_unique<ovra::Application>(description);
    application->setScene(std::make_unique<ovra::Scene>(application->getVulkanContext()));
    application->getScene()->setCamera(std::make_unique<ovra::OrbitCamera>(
        kCameraAspect, kCameraFov, kCameraNear, kCameraFar, kCameraDistance, kCameraYaw, kCameraPitch));
    application->registerLayer<tarvik::GameLayer>(application->getVulkanContext(), *application->getScene(),
                                                  application->getSettings(), application->getFrameTargets());
    application->run();
    application.reset();
  } catch (const std::exception& error) {
    ovra::fatal("{}", ovra::errorText(error.what()));
  }
  return 0;
}
