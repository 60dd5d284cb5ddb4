// Tarvik Dash: assembles the framework and the game and runs the loop.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <memory>
#include <system_error>

#include <numbers>

#include "app/Application.hpp"
#include "base/Log.hpp"
#include "base/PlayerFolders.hpp"
#include "game/Commands.hpp"
#include "game/GameLayer.hpp"
#include "rhi/Extensions.hpp"
#include "scene/OrbitCamera.hpp"
#include "scene/Scene.hpp"

namespace {
/// The program's file name, and the name of its folders under share/ and the player's.
constexpr const char* kProgramName = "tarvik-dash";
constexpr uint32_t kWindowWidth = 1280;
constexpr uint32_t kWindowHeight = 720;
// Compiled shaders and the pipeline cache, beside the assets the program runs
// with (the working directory is the build folder).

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
/// The folder of the running program's file; empty when it cannot be told.
std::filesystem::path programFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path();
}
} // namespace

int main(int argc, char** argv) {
  ovra::configureLogging();
  const std::span<char*> args(argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0));
  // Installed, the program reads its data from share/ beside its bin/
  // wherever it was started: it moves there, so that every "assets/..." path
  // holds, after taking the files named on its command line from where it
  // was started. From its build folder it stays where it was started.
  std::error_code error;
  const std::filesystem::path startFolder = std::filesystem::current_path(error);
  const ovra::ProgramLayout layout = ovra::findProgramLayout(programFolder(), kProgramName);
  std::string fileArgument = args.size() == 2 ? args[1] : "";
  if (layout.installed) {
    if (!fileArgument.empty()) {
      fileArgument = ovra::fromStartFolder(fileArgument, startFolder).string();
    }
    std::filesystem::current_path(layout.dataFolder, error);
    if (error) {
      ovra::fatal("Cannot enter the game's data folder '{}': {}", layout.dataFolder.string(),
                  ovra::errorText(error.message()));
    }
  }
  // Commands that work on the race alone: no window, no GPU.
  if (args.size() == 2 && std::string_view(args[0]) == "--verify") {
    return tarvik::verifyRecordFile(fileArgument);
  }
  if (args.size() == 2 && std::string_view(args[0]) == "--autopilot-run") {
    return tarvik::writeAutopilotRun(fileArgument);
  }
  if (!args.empty()) {
    std::fprintf(stderr, "Usage: tarvik-dash [--verify RECORDS-FILE | --autopilot-run RECORDS-FILE]\n");
    return 2;
  }
  try {
    ovra::ApplicationDescription description{kWindowWidth, kWindowHeight, "Tarvik Dash", configureDeviceExtensions,
                                             ovra::preparePlayerFolders(layout, kProgramName, startFolder)};
    auto application = std::make_unique<ovra::Application>(description);
    application->setScene(std::make_unique<ovra::Scene>(application->getVulkanContext()));
    application->getScene()->setCamera(std::make_unique<ovra::OrbitCamera>(
        kCameraAspect, kCameraFov, kCameraNear, kCameraFar, kCameraDistance, kCameraYaw, kCameraPitch));
    application->registerLayer<tarvik::GameLayer>(application->getVulkanContext(), *application->getScene(),
                                                  application->getSettings(), application->getFrameTargets(),
                                                  application->getPlayerFolders().data);
    application->run();
    application.reset();
  } catch (const std::exception& error) {
    ovra::fatal("{}", ovra::errorText(error.what()));
  }
  return 0;
}
