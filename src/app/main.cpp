// Tarvik Dash: assembles the framework and the game and runs the loop.

#include <cstdio>
#include <exception>
#include <span>
#include <string_view>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <numbers>

#include "app/Application.hpp"
#include "base/Log.hpp"
#include "game/Commands.hpp"
#include "game/GameLayer.hpp"
#include "game/course/CourseCatalog.hpp"
#include "rhi/Extensions.hpp"
#include "scene/OrbitCamera.hpp"
#include "scene/Scene.hpp"

namespace {
constexpr uint32_t kWindowWidth = 1280;
constexpr uint32_t kWindowHeight = 720;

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
  std::optional<std::string_view> courseName;
  std::optional<std::string_view> command;
  std::optional<std::string_view> commandFile;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--course" && hasValue && !courseName) {
      courseName = args[++i];
    } else if ((arg == "--verify" || arg == "--autopilot-run") && hasValue && !command) {
      command = arg;
      commandFile = args[++i];
    } else if (arg == "--list-courses" && !command) {
      command = arg;
    } else {
      command = "--usage";
      break;
    }
  }
  if (command == "--usage" || (command == "--list-courses" && courseName)) {
    std::fprintf(stderr, "Usage: tarvik-dash [--course NAME] [--verify RECORDS-FILE | --autopilot-run RECORDS-FILE]\n"
                         "       tarvik-dash --list-courses\n");
    return 2;
  }
  const std::vector<tarvik::CourseInfo> courses = tarvik::loadCourseCatalog();
  if (command == "--list-courses") {
    return tarvik::listCourses(courses);
  }
  // Without a choice, the valley loop, from its course file when that is
  // readable, else from the game's own description of it (a missing map is
  // then the fatal error it always was).
  tarvik::CourseInfo course = tarvik::defaultCourse();
  if (const tarvik::CourseInfo* valley = tarvik::findCourse(courses, course.name)) {
    course = *valley;
  }
  if (courseName) {
    const tarvik::CourseInfo* named = tarvik::findCourse(courses, *courseName);
    if (named == nullptr) {
      std::fprintf(stderr, "%s\n", tarvik::unknownCourseText(*courseName, courses).c_str());
      return 2;
    }
    course = *named;
  }
  if (command == "--verify") {
    return tarvik::verifyRecordFile(*commandFile, course.files);
  }
  if (command == "--autopilot-run") {
    return tarvik::writeAutopilotRun(*commandFile, course.files);
  }
  try {
    ovra::ApplicationDescription description{kWindowWidth, kWindowHeight, "Tarvik Dash", configureDeviceExtensions};
    auto application = std::make_unique<ovra::Application>(description);
    application->setScene(std::make_unique<ovra::Scene>(application->getVulkanContext()));
    application->getScene()->setCamera(std::make_unique<ovra::OrbitCamera>(
        kCameraAspect, kCameraFov, kCameraNear, kCameraFar, kCameraDistance, kCameraYaw, kCameraPitch));
    application->registerLayer<tarvik::GameLayer>(application->getVulkanContext(), *application->getScene(),
                                                  application->getSettings(), application->getFrameTargets(), course);
    application->run();
    application.reset();
  } catch (const std::exception& error) {
    ovra::fatal("{}", ovra::errorText(error.what()));
  }
  return 0;
}
