#pragma once
// The game's one native window, on SDL3. The user cannot resize it, but
// something else may (a tiling window manager), and it can go fullscreen: the
// framebuffer size is asked of SDL whenever the swapchain is built.

#include <SDL3/SDL.h>

#include <cstdint>
#include <string_view>

#include "wsi/IWindow.hpp"

namespace ovra::wsi {

struct WindowDescription {
  uint32_t width = 0;
  uint32_t height = 0;
  std::string_view title;
};

struct WindowSize {
  int32_t w = 0;
  int32_t h = 0;
};

class SDLWindow final : public IWindow {
public:
  explicit SDLWindow(const WindowDescription& description);
  ~SDLWindow() override;
  SDLWindow(const SDLWindow&) = delete;
  SDLWindow& operator=(const SDLWindow&) = delete;

  VkExtent2D getFramebufferSize() const override;
  std::expected<void, std::string> createSurface(VkInstance instance, VkSurfaceKHR* surface) const override;
  std::expected<std::vector<const char*>, std::string> getRequiredInstanceExtensions() const override;

  /// Borderless fullscreen on the display the window is on, at the desktop's
  /// mode, or back to the window it was. The new size arrives as a window
  /// event. Returns SDL's reason when it refuses.
  std::expected<void, std::string> setFullscreen(bool fullscreen);

  SDL_Window* getNativeWindow() const { return mNativeWindow; }
  float getContentScale() const { return mContentScale; }

private:
  float mContentScale = 1.0f;
  WindowSize mWindowSize;
  WindowSize mFramebufferSize;
  SDL_Window* mNativeWindow = nullptr;
};

} // namespace ovra::wsi
