#pragma once
// The framework's top object and the program's only loop: it polls and
// routes window events, advances time in fixed and variable steps, records
// the frame in its fixed order (see recordFrame) and presents. It also keeps
// the window fullscreen or not, as the settings say (F11 flips them).

#include <memory>
#include <utility>
#include <vector>

#include "app/ApplicationDescription.hpp"
#include "scene/ILayer.hpp"
#include "ui/ImGuiPass.hpp"
#include "base/Settings.hpp"
#include "base/FixedStep.hpp"
#include "base/Log.hpp"
#include "rhi/BuildCaches.hpp"
#include "rhi/VulkanContext.hpp"
#include "scene/FrameTargets.hpp"
#include "scene/Scene.hpp"
#include "wsi/SDLWindow.hpp"

namespace ovra {

class DebugLayer;

class Application {
public:
  explicit Application(ApplicationDescription description);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  void setScene(std::unique_ptr<Scene> scene) { mScene = std::move(scene); }
  Scene* getScene() const { return mScene.get(); }
  const std::shared_ptr<rhi::VulkanContext>& getVulkanContext() const { return mVulkanContext; }
  /// What every layer's main pass draws into; resized with the swapchain
  /// before the layers hear of it.
  const std::shared_ptr<FrameTargets>& getFrameTargets() const { return mFrameTargets; }
  /// What the layers share: tuned in the options window, kept in "imgui.ini".
  SettingsStore& getSettings() { return mSettings; }
  /// Where the player's files go: the settings, the records, the caches.
  const PlayerFolders& getPlayerFolders() const { return mPlayerFolders; }

  /// Builds a layer with what it uses.
  template <typename T, typename... Args> T& registerLayer(Args&&... args) {
    for (const auto& layer : mLayers) {
      if (dynamic_cast<T*>(layer.get()) != nullptr) {
        fatal("The Application already has an instance of the Layer being registered");
      }
    }
    mLayers.push_back(std::make_unique<T>(std::forward<Args>(args)...));
    return static_cast<T&>(*mLayers.back());
  }

  void run();

private:
  void handleEvent(const SDL_Event& event);
  /// Returns false when there was nothing to draw on this time (the surface
  /// out of date, or the window of no size); nothing moved on then.
  bool frame(float dt);
  void applyFullscreen(bool fullscreen);
  void recordFrame(const rhi::Frame& frame);
  /// This frame's UI: every layer's overlay, then, when shown, the
  /// developer windows.
  void buildUi();
  void onFirstFramePresented();

  PlayerFolders mPlayerFolders;
  SettingsStore mSettings;
  bool mRunning = false;
  bool mPaused = false;
  bool mImGuiVisible = false;
  std::unique_ptr<Scene> mScene;
  DebugLayer* mDebugLayer = nullptr;
  std::vector<std::unique_ptr<ILayer>> mLayers;
  std::unique_ptr<ImGuiPass> mImGuiPass;
  std::shared_ptr<rhi::VulkanContext> mVulkanContext;
  std::shared_ptr<FrameTargets> mFrameTargets;
  std::shared_ptr<wsi::SDLWindow> mWindow;
  FixedStepAccumulator mAccumulator;
  uint64_t mSwapchainRevision = 0; ///< the context's rebuild count the layers have followed
  SettingsStore::Subscription mFullscreenSubscription;
  SettingsStore::Subscription mOutlineSubscription;
  bool mFirstFramePresented = false;
  std::unique_ptr<rhi::BuildCaches> mBuildCaches; ///< none without a cache folder
};

} // namespace ovra
