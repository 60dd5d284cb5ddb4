/*
 * Sets up Dear ImGui, turns each frame's widgets into draw data and records that data into a
 * command buffer. Creation works in stages and marks the finished ones, so an early error return
 * leaves an object whose destructor undoes just those. keepSettings follows creation and ties the
 * settings store to the ini text. In each frame buildFrame must come before record, which draws
 * whatever the last build left in the context.
 */
#include "ui/ImGuiPass.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_vulkan.h>

#include "base/Log.hpp"
#include "rhi/BuildCaches.hpp"

namespace ovra {

namespace {
constexpr uint32_t kPoolSets = 8;
constexpr float kLabelColour[4] = {0.8235f, 0.0588f, 0.2235f, 1.0f};

// Dear ImGui's font reader trusts the file's table directory: a table that
// lies past the end of a truncated file is read out of bounds. A font whose
// tables (of its first face, in a collection) do not all lie inside the file
// is refused here.
bool fontTablesInsideFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Font files store numbers big-endian: bytes 01 02 read as 258. Neither helper checks bounds, so
  // each use below follows a size test.
  auto u16 = [&](size_t at) { return size_t(data[at]) << 8 | size_t(data[at + 1]); };
  auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  size_t directory = 0;
  if (data.size() >= 16 && std::equal(data.begin(), data.begin() + 4, "ttcf")) {
    directory = u32(12);
  }
  // The first test keeps the subtraction from wrapping. A file that could not be opened arrives
  // here empty and is refused too.
  if (directory > data.size() || data.size() - directory < 12) {
    return false;
  }
  const size_t tables = u16(directory + 4);
  // Counts the whole 16-byte records that fit after the 12-byte header: 100 bytes leave room for
  // (100 - 12) / 16 = 5, so a claim of 6 tables fails.
  if ((data.size() - directory - 12) / 16 < tables) {
    return false;
  }
  for (size_t i = 0; i < tables; ++i) {
    const size_t record = directory + 12 + 16 * i;
    const size_t offset = u32(record + 8);
    const size_t length = u32(record + 12);
    // Comparing with the room left avoids adding offset and length. In a 1000-byte file, offset
    // 900 leaves 100 bytes, so a length of 200 is refused.
    if (offset > data.size() || length > data.size() - offset) {
      return false;
    }
  }
  return true;
}
} // namespace

std::expected<std::unique_ptr<ImGuiPass>, std::string> ImGuiPass::create(const ImGuiPassCreateInfo& info) {
  std::unique_ptr<ImGuiPass> pass(new ImGuiPass());
  pass->mDebugLabel.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_LABEL_EXT;
  pass->mDebugLabel.pLabelName = "ImGuiPass";
  std::copy(std::begin(kLabelColour), std::end(kLabelColour), pass->mDebugLabel.color);
  pass->mIniFile = IniFile(info.settingsFolder);
  // Set before the first error return, because the destructor uses mDevice without a null check.
  pass->mDevice = info.vulkanContext->getDevice();
  const wsi::SDLWindow* window = info.window;

  const vk::DescriptorPoolSize poolSize{vk::DescriptorType::eCombinedImageSampler, kPoolSets};
  vk::DescriptorPoolCreateInfo poolInfo{};
  // Lets the back end return single descriptor sets to the pool, as it does when it releases a
  // texture.
  poolInfo.flags = vk::DescriptorPoolCreateFlagBits::eFreeDescriptorSet;
  poolInfo.maxSets = kPoolSets;
  poolInfo.poolSizeCount = 1;
  poolInfo.pPoolSizes = &poolSize;
  vk::DescriptorPool pool;
  if (const auto result = pass->mDevice->getHandle().createDescriptorPool(&poolInfo, nullptr, &pool);
      result != vk::Result::eSuccess) {
    return std::unexpected(vk::to_string(result));
  }
  pass->mDescriptorPool = pool;

  const rhi::Swapchain* swapchain = info.vulkanContext->getSwapchain();

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  pass->mContextCreated = true;
  // The program reads and writes "imgui.ini" itself (IniFile): Dear ImGui's
  // own file handling cannot say that it failed.
  ImGui::GetIO().IniFilename = nullptr;
  // Dear ImGui stops the program on a font it cannot read; check first so a
  // missing or broken file is a clear error instead.
  std::error_code error;
  if (!std::filesystem::is_regular_file(kFontPath, error) || std::filesystem::file_size(kFontPath, error) == 0 ||
      !fontTablesInsideFile(kFontPath)) {
    return std::unexpected(fmt::format("Failed to load font \"{}\"", kFontPath));
  }
  if (ImGui::GetIO().Fonts->AddFontFromFileTTF(kFontPath, kFontSize) == nullptr) {
    return std::unexpected(fmt::format("Failed to load font \"{}\"", kFontPath));
  }
  ImGui::StyleColorsDark();
  const float scale = window->getContentScale();
  ImGuiStyle& style = ImGui::GetStyle();
  // ScaleAllSizes multiplies the current values, so it runs once on a fresh style. Text scales
  // separately: size 16 at a scale of 1.5 draws at 24.
  style.ScaleAllSizes(scale);
  style.FontScaleDpi = scale;

  if (!ImGui_ImplSDL3_InitForVulkan(window->getNativeWindow())) {
    return std::unexpected("Failed to initialize ImGui with SDL3 for Vulkan");
  }
  pass->mSdlBackend = true;

  const VkFormat colorFormat = static_cast<VkFormat>(swapchain->getFormat());
  ImGui_ImplVulkan_InitInfo init{};
  init.ApiVersion = VK_API_VERSION_1_4;
  init.Instance = info.vulkanContext->getInstance();
  init.PhysicalDevice = pass->mDevice->getPhysicalDevice();
  init.Device = pass->mDevice->getHandle();
  init.QueueFamily = pass->mDevice->getQueueFamily().index;
  init.Queue = pass->mDevice->getQueue();
  init.DescriptorPool = pass->mDescriptorPool;
  pass->mPipelineCache = rhi::BuildCaches::pipelineCacheOf(pass->mDevice->getHandle());
  init.PipelineCache = pass->mPipelineCache;
  init.MinImageCount = swapchain->getImageCount();
  init.ImageCount = swapchain->getImageCount();
  // With dynamic rendering there is no render pass object; the pipeline names the swapchain's
  // format instead, which must match the image that record draws into.
  init.UseDynamicRendering = true;
  init.PipelineRenderingCreateInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO;
  init.PipelineRenderingCreateInfo.colorAttachmentCount = 1;
  init.PipelineRenderingCreateInfo.pColorAttachmentFormats = &colorFormat;
  if (!ImGui_ImplVulkan_Init(&init)) {
    return std::unexpected("Failed to initialize ImGui Vulkan backend");
  }
  pass->mVulkanBackend = true;
  return pass;
}

ImGuiPass::~ImGuiPass() {
  try {
    mDevice->waitIdle();
  } catch (const vk::SystemError& error) {
    // The teardown goes on: the UI's objects are released either way.
    spdlog::error("{}", errorText(error.what()));
  }
  // The back ends go before the context that holds their data, and the pool goes last, since the
  // Vulkan back end frees its sets into it.
  if (mVulkanBackend) {
    ImGui_ImplVulkan_Shutdown();
  }
  if (mSdlBackend) {
    ImGui_ImplSDL3_Shutdown();
  }
  if (mContextCreated) {
    // Saving needs the context, so it comes before DestroyContext. If keepSettings never ran,
    // nothing is written here.
    if (mSettings != nullptr) {
      saveSettings();
    }
    ImGui::DestroyContext();
  }
  if (mDescriptorPool != VK_NULL_HANDLE) {
    vkDestroyDescriptorPool(mDevice->getHandle(), mDescriptorPool, nullptr);
  }
}

void ImGuiPass::keepSettings(SettingsStore& settings) {
  mSettings = &settings;
  // Starting from the store's values means that a setting absent from the file keeps its current
  // one.
  mReadSettings = settings.get();
  ImGuiSettingsHandler handler;
  handler.TypeName = kSettingsSectionType;
  handler.TypeHash = ImHashStr(kSettingsSectionType);
  handler.UserData = this;
  handler.ReadOpenFn = [](ImGuiContext*, ImGuiSettingsHandler* self, const char* name) -> void* {
    return std::strcmp(name, kSettingsSectionName) == 0 ? self->UserData : nullptr;
  };
  handler.ReadLineFn = [](ImGuiContext*, ImGuiSettingsHandler*, void* entry, const char* line) {
    // A line that cannot be read leaves its setting at what it was.
    applySettingLine(static_cast<ImGuiPass*>(entry)->mReadSettings, line);
  };
  handler.WriteAllFn = [](ImGuiContext*, ImGuiSettingsHandler* self, ImGuiTextBuffer* out) {
    out->appendf("[%s][%s]\n", kSettingsSectionType, kSettingsSectionName);
    out->append(settingLines(static_cast<const ImGuiPass*>(self->UserData)->mSettings->get()).c_str());
    out->append("\n");
  };
  // Registered before the load, because parsing looks up handlers by section type.
  ImGui::AddSettingsHandler(&handler);
  if (const auto text = mIniFile.load()) {
    ImGui::LoadIniSettingsFromMemory(text->data(), text->size());
  }
  settings.set(mReadSettings);
  // Subscribed after the set above, so storing what was just read does not mark the layout dirty.
  // The mark only starts a delay inside Dear ImGui; buildFrame saves once the flag comes up, which
  // gathers quick changes into one write.
  mSettingsSubscription = settings.subscribe([](const Settings& now, const Settings& before) {
    if (now.keptDiffers(before)) {
      ImGui::MarkIniSettingsDirty();
    }
  });
}

void ImGuiPass::saveSettings() {
  size_t size = 0;
  // The text belongs to the context and lasts until the next such call. Dear ImGui leaves clearing
  // the flag to the program; left set, it would make buildFrame save in every frame.
  const char* text = ImGui::SaveIniSettingsToMemory(&size);
  ImGui::GetIO().WantSaveIniSettings = false;
  mIniFile.save(std::string_view(text, size));
}

void ImGuiPass::processEvent(const SDL_Event& event) { ImGui_ImplSDL3_ProcessEvent(&event); }

bool ImGuiPass::wantsInput() const {
  const ImGuiIO& io = ImGui::GetIO();
  return io.WantCaptureMouse || io.WantCaptureKeyboard;
}

void ImGuiPass::buildFrame(const std::function<void()>& build) {
  // The back ends go first, since ImGui::NewFrame uses the display size and frame time they
  // supply.
  ImGui_ImplVulkan_NewFrame();
  ImGui_ImplSDL3_NewFrame();
  ImGui::NewFrame();
  build();
  ImGui::EndFrame();
  ImGui::Render();
  if (ImGui::GetIO().WantSaveIniSettings) {
    saveSettings();
  }
}

void ImGuiPass::record(const rhi::Frame& frame) const {
  const vk::CommandBuffer cmd = frame.commandBuffer;
  VULKAN_HPP_DEFAULT_DISPATCHER.vkCmdBeginDebugUtilsLabelEXT(cmd, &mDebugLabel);
  // The draw data stays valid until the next NewFrame, so recording must happen before another
  // buildFrame.
  ImGui_ImplVulkan_RenderDrawData(ImGui::GetDrawData(), static_cast<VkCommandBuffer>(cmd));
  cmd.endDebugUtilsLabelEXT();
}

} // namespace ovra
