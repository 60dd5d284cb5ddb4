// Tarvik Dash: assembles the framework and the game and runs the loop.

#include <exception>
#include <memory>

#include "app/Application.hpp"
#include "app/Log.hpp"
#include "rhi/Extensions.hpp"
#include "scene/Scene.hpp"

namespace {
constexpr uint32_t kWindowWidth = 1280;
constexpr uint32_t kWindowHeight = 720;

void configureDeviceExtensions(ovra::rhi::Extensions& extensions) {
  extensions.add(VK_KHR_SWAPCHAIN_EXTENSION_NAME, ovra::rhi::ExtensionMode::Required)
      .add(VK_KHR_DEFERRED_HOST_OPERATIONS_EXTENSION_NAME, ovra::rhi::ExtensionMode::Required);
}
} // namespace

int main() {
  ovra::configureLogging();
  try {
    ovra::ApplicationDescription description{kWindowWidth, kWindowHeight, "Tarvik Dash", configureDeviceExtensions};
    auto application = std::make_unique<ovra::Application>(description);
    application->setScene(std::make_unique<ovra::Scene>(application->getVulkanContext()));
    application->run();
    application.reset();
  } catch (const std::exception& error) {
    ovra::fatal("{}", ovra::errorText(error.what()));
  }
  return 0;
}
