// Tarvik Dash: assembles the framework and the game and runs the loop.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <future>
#include <algorithm>
#include <string>
#include <string_view>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include <numbers>

#include "app/Application.hpp"
#include "app/CommandLine.hpp"
#include "base/Log.hpp"
#include "base/PlayerFolders.hpp"
#include "base/Settings.hpp"
#include "base/WholeFile.hpp"
#include "game/race/Commands.hpp"
#include "game/GameLayer.hpp"
#include "game/course/CourseCatalog.hpp"
#include "rhi/Extensions.hpp"
#include "scene/OrbitCamera.hpp"
#include "scene/Scene.hpp"
#include "ui/IniFile.hpp"

namespace {
/// The program's file name, and the name of its folders under share/ and the player's.
constexpr const char* kProgramName = "tarvik-dash";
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
/// The folder of the running program's file; empty when it cannot be told.
std::filesystem::path programFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path();
}
/// The course raced last as the settings file holds it, read ahead of the
/// UI that owns the file (which says what is wrong with a file it cannot
/// read); empty when there is none.
std::string lastRacedCourse(const std::filesystem::path& settingsFolder) {
  const ovra::FileContents file =
      ovra::readWholeFile(settingsFolder / ovra::IniFile::kFileName, ovra::IniFile::kMaxBytes);
  if (file.status != ovra::FileStatus::Ok || ovra::iniTextProblem(file.bytes)) {
    return {};
  }
  return ovra::settingsInIniText(file.bytes).course;
}

/// The index in `choices` of `wanted`, else of `fallback`, else 0.
std::size_t firstCourseIndex(const std::vector<tarvik::CourseInfo>& choices, std::string_view wanted,
                             std::string_view fallback) {
  for (const std::string_view name : {wanted, fallback}) {
    for (std::size_t i = 0; i < choices.size(); ++i) {
      if (!name.empty() && choices[i].name == name) {
        return i;
      }
    }
  }
  return 0;
}
} // namespace

int main(int argc, char** argv) {
  ovra::configureLogging();
  const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
  const auto parsed = tarvik::parseCommandLine(args);
  if (!parsed) {
    std::fprintf(stderr, "%s: %s\n%s", kProgramName, parsed.error().c_str(), tarvik::usageText().c_str());
    return 2;
  }
  const tarvik::Command command = parsed->command;
  if (command == tarvik::Command::Help) {
    std::fputs(tarvik::helpText().c_str(), stdout);
    return 0;
  }
  if (command == tarvik::Command::Version) {
    std::printf("%s %s\n", kProgramName, TARVIK_VERSION);
    return 0;
  }
  if (command == tarvik::Command::Play) {
    spdlog::info("Tarvik Dash {}", TARVIK_VERSION);
  }
  const std::optional<std::string>& courseName = parsed->course;
  std::string commandFile = parsed->file;
  // Installed, the program reads its data from share/ beside its bin/
  // wherever it was started: it moves there, so that every "assets/..." path
  // holds, after taking the files named on its command line from where it
  // was started. From its build folder it stays where it was started.
  std::error_code error;
  const std::filesystem::path startFolder = std::filesystem::current_path(error);
  const ovra::ProgramLayout layout = ovra::findProgramLayout(programFolder(), kProgramName);
  if (layout.installed) {
    if (!commandFile.empty()) {
      commandFile = ovra::fromStartFolder(commandFile, startFolder).string();
    }
    std::filesystem::current_path(layout.dataFolder, error);
    if (error) {
      ovra::fatal("Cannot enter the game's data folder '{}': {}", layout.dataFolder.string(),
                  ovra::errorText(error.message()));
    }
  }
  const std::vector<tarvik::CourseInfo> courses = tarvik::loadCourseCatalog();
  if (command == tarvik::Command::ListCourses) {
    // Where the records are, without making any folder for a listing.
    std::filesystem::path records = ".";
    if (layout.installed) {
      const auto folders = ovra::xdgPlayerFolders(ovra::XdgEnvironment::fromProcess(), kProgramName);
      records = folders ? folders->data : startFolder;
    }
    return tarvik::listCourses(courses, records);
  }
  const tarvik::CourseInfo* named = nullptr;
  if (courseName) {
    named = tarvik::findCourse(courses, *courseName);
    if (named == nullptr) {
      std::fprintf(stderr, "%s\n", tarvik::unknownCourseText(*courseName, courses).c_str());
      return 2;
    }
  }
  // Without a choice, the valley loop, from its course file when that is
  // readable, else from the game's own description of it (a missing map is
  // then the fatal error it always was).
  tarvik::CourseInfo course = tarvik::defaultCourse();
  if (const tarvik::CourseInfo* valley = tarvik::findCourse(courses, course.name)) {
    course = *valley;
  }
  if (named != nullptr) {
    course = *named;
  }
  if (command == tarvik::Command::Verify) {
    return tarvik::verifyRecordFile(commandFile, course.files);
  }
  if (command == tarvik::Command::AutopilotRun) {
    return tarvik::writeAutopilotRun(commandFile, course.files);
  }
  try {
    ovra::PlayerFolders folders = ovra::preparePlayerFolders(layout, kProgramName, startFolder);
    // The menu offers every course; the game opens the one asked for, else
    // the one raced last, else the valley loop.
    std::vector<tarvik::CourseInfo> choices = courses;
    if (tarvik::findCourse(choices, course.name) == nullptr) {
      choices.insert(choices.begin(), course);
    }
    const std::size_t firstIndex =
        firstCourseIndex(choices, named != nullptr ? named->name : lastRacedCourse(folders.config), course.name);
    // The first course is read and laid out on a worker thread while the
    // window and the device come up.
    auto firstMaking = std::async(std::launch::async, [files = choices[firstIndex].files] {
      return tarvik::makeCourse(files);
    });
    ovra::ApplicationDescription description{kWindowWidth, kWindowHeight, "Tarvik Dash", configureDeviceExtensions,
                                             std::move(folders)};
    auto application = std::make_unique<ovra::Application>(description);
    application->setScene(std::make_unique<ovra::Scene>(application->getVulkanContext()));
    application->getScene()->setCamera(std::make_unique<ovra::OrbitCamera>(
        kCameraAspect, kCameraFov, kCameraNear, kCameraFar, kCameraDistance, kCameraYaw, kCameraPitch));
    application->registerLayer<tarvik::GameLayer>(application->getVulkanContext(), *application->getScene(),
                                                  application->getSettings(), application->getFrameTargets(),
                                                  application->getPlayerFolders().data, std::move(choices),
                                                  firstIndex, std::move(firstMaking));
    application->run();
    application.reset();
  } catch (const std::exception& error) {
    ovra::fatal("{}", ovra::errorText(error.what()));
  }
  return 0;
}
