#include "wsi/SDLWindow.hpp"

#include <algorithm>

#include <SDL3/SDL_vulkan.h>
#include <fmt/format.h>

#include "base/Log.hpp"
#include "wsi/X11Errors.hpp"

namespace ovra::wsi {

namespace {
constexpr SDL_InitFlags kInitFlags = SDL_INIT_AUDIO | SDL_INIT_VIDEO;
constexpr int kVideoInitAttempts = 5;
constexpr Uint32 kVideoInitRetryMs = 100;
constexpr SDL_WindowFlags kWindowFlags = SDL_WINDOW_VULKAN | SDL_WINDOW_HIGH_PIXEL_DENSITY;

std::string describe(WindowSize size) { return fmt::format("[w={}, h={}]", size.w, size.h); }
} // namespace

SDLWindow::SDLWindow(const WindowDescription& description) {
  if (!SDL_Init(kInitFlags)) {
    // SDL's own reason goes first, on its own line, for whoever reads the log.
    spdlog::error("SDL_Init: {}", SDL_GetError());
    // Sound is optional: an audio device that cannot be opened (seen now and
    // then on machines without a sound server) must not keep the game from
    // starting; it then plays silently. Without video there is no game.
    // SDL has just shut down the video it brought up before the audio
    // failed; an X server that resets when its last client leaves (as Xvfb
    // does by default) refuses connections for a moment, so bringing it up
    // again right away can fail ("No available video device") where a
    // moment later it works.
    bool video = false;
    for (int attempt = 0; attempt < kVideoInitAttempts && !video; ++attempt) {
      if (attempt > 0) {
        SDL_Delay(kVideoInitRetryMs);
      }
      video = SDL_Init(SDL_INIT_VIDEO);
    }
    if (!video) {
      spdlog::error("SDL_Init (video only): {}", SDL_GetError());
      fatal("Failed to initialize windowing system.");
    }
    spdlog::warn("Running without the audio subsystem.");
  }
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") {
    tolerateGoneWindowErrors();
  }
  mNativeWindow = SDL_CreateWindow(description.title.data(), static_cast<int>(description.width),
                                   static_cast<int>(description.height), kWindowFlags);
  if (mNativeWindow == nullptr) {
    // Without a window nothing else can start; say why SDL refused.
    fatal("Failed to create window: {}", errorText(SDL_GetError()));
  }
  mContentScale = SDL_GetDisplayContentScale(SDL_GetPrimaryDisplay());
  SDL_GetWindowSize(mNativeWindow, &mWindowSize.w, &mWindowSize.h);
  SDL_GetWindowSizeInPixels(mNativeWindow, &mFramebufferSize.w, &mFramebufferSize.h);
  spdlog::info("Created Window\n\t- Title: {}\n\t- Window Size: {}\n\t- Framebuffer Size: {}", description.title,
               describe(mWindowSize), describe(mFramebufferSize));
}

SDLWindow::~SDLWindow() {
  if (mNativeWindow != nullptr) {
    SDL_DestroyWindow(mNativeWindow);
  }
  SDL_Quit();
}

VkExtent2D SDLWindow::getFramebufferSize() const {
  // Asked each time: the user cannot resize the window, but a tiling window
  // manager, or a tool with no window manager at all, can.
  WindowSize size;
  if (!SDL_GetWindowSizeInPixels(mNativeWindow, &size.w, &size.h)) {
    size = mFramebufferSize;
  }
  return {static_cast<uint32_t>(std::max(size.w, 0)), static_cast<uint32_t>(std::max(size.h, 0))};
}

std::expected<void, std::string> SDLWindow::setFullscreen(bool fullscreen) {
  // No exclusive mode: the desktop's mode keeps the display as it is, so
  // switching is quick and other windows stay where they were.
  if (fullscreen && !SDL_SetWindowFullscreenMode(mNativeWindow, nullptr)) {
    return std::unexpected(fmt::format("SDL_SetWindowFullscreenMode: {}", SDL_GetError()));
  }
  if (!SDL_SetWindowFullscreen(mNativeWindow, fullscreen)) {
    return std::unexpected(fmt::format("SDL_SetWindowFullscreen: {}", SDL_GetError()));
  }
  return {};
}

std::expected<void, std::string> SDLWindow::createSurface(VkInstance instance, VkSurfaceKHR* surface) const {
  if (!SDL_Vulkan_CreateSurface(mNativeWindow, instance, nullptr, surface)) {
    return std::unexpected("Failed to create Vulkan Surface");
  }
  return {};
}

std::expected<std::vector<const char*>, std::string> SDLWindow::getRequiredInstanceExtensions() const {
  Uint32 count = 0;
  const char* const* names = SDL_Vulkan_GetInstanceExtensions(&count);
  if (names == nullptr) {
    return std::unexpected("Failed to get Vulkan instance extensions required by SDL.");
  }
  return std::vector<const char*>(names, names + count);
}

} // namespace ovra::wsi
