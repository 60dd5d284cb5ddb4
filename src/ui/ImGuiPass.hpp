#pragma once
// Dear ImGui over the finished frame: owns the UI context and its SDL3 and
// Vulkan back ends. A frame's UI is built before the frame is recorded
// (buildFrame), so what its widgets change never lands mid-recording; its
// draw data is then recorded into the frame's window pass (record).

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <SDL3/SDL_events.h>

#include "rhi/Frame.hpp"
#include "rhi/VulkanContext.hpp"
#include "base/Settings.hpp"
#include "ui/IniFile.hpp"
#include "wsi/SDLWindow.hpp"

namespace ovra {

struct ImGuiPassCreateInfo {
  const wsi::SDLWindow* window = nullptr; ///< outlives the pass
  rhi::VulkanContext* vulkanContext = nullptr;
  std::filesystem::path settingsFolder{"."}; ///< where "imgui.ini" is kept
};

class ImGuiPass {
public:
  static constexpr const char* kFontPath = "assets/fonts/GeistMono-Regular.ttf";
  static constexpr float kFontSize = 16.0f;

  static std::expected<std::unique_ptr<ImGuiPass>, std::string> create(const ImGuiPassCreateInfo& info);
  ~ImGuiPass();
  ImGuiPass(const ImGuiPass&) = delete;
  ImGuiPass& operator=(const ImGuiPass&) = delete;

  void processEvent(const SDL_Event& event);
  bool wantsInput() const;
  /// Keeps the player's settings in "imgui.ini" (in the create info's
  /// settings folder) beside the layout: reads the
  /// file now into `settings`, and writes it whenever a kept setting changes
  /// or Dear ImGui has something new to keep, and once more when the pass
  /// goes. The store must outlive the pass.
  void keepSettings(SettingsStore& settings);

  /// Builds this frame's UI: `build` runs once inside a new UI frame, which
  /// is then ended and turned into draw data. Before the frame is recorded.
  void buildFrame(const std::function<void()>& build);
  /// Records the draw data of the UI built last, inside a rendering begun on
  /// the swapchain image (FrameTargets::beginWindowPass).
  void record(const rhi::Frame& frame) const;

private:
  ImGuiPass() = default;
  void saveSettings();

  VkDescriptorPool mDescriptorPool = VK_NULL_HANDLE;
  VkPipelineCache mPipelineCache = VK_NULL_HANDLE;
  VkDebugUtilsLabelEXT mDebugLabel{};
  SettingsStore* mSettings = nullptr;
  Settings mReadSettings; ///< what the file said, while it is read
  SettingsStore::Subscription mSettingsSubscription;
  IniFile mIniFile{"."};
  std::shared_ptr<rhi::Device> mDevice;

  // What has been set up so far, so a half-built pass tears down only that.
  bool mContextCreated = false;
  bool mSdlBackend = false;
  bool mVulkanBackend = false;
};

} // namespace ovra
