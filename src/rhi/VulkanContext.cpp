/*
 * Brings Vulkan up in dependency order, then runs the frame loop's two halves on one queue. create
 * loads the entry points, makes the instance and surface, picks a device and builds the swapchain,
 * frame slots and command pool. beginFrame hands out a Frame, which the caller records into and
 * passes to endFrame for submission and presentation. The two halves share mSwapchainStale:
 * whichever finds that the swapchain no longer fits sets it, and the next beginFrame rebuilds
 * before acquiring. Setup problems end in fatal, while beginFrame returns its acquisition errors
 * to the caller.
 */
#include "rhi/VulkanContext.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/Log.hpp"
#include "rhi/DeviceSelection.hpp"

// Defines the storage of the default dispatcher, which may exist in just one source file of the
// program.
VULKAN_HPP_DEFAULT_DISPATCH_LOADER_DYNAMIC_STORAGE

namespace ovra::rhi {

namespace {
// submit2 and its structures are used under their core names, which need Vulkan 1.3 or later.
constexpr uint32_t kApiVersion = VK_API_VERSION_1_4;
// A window being dragged to a new size can outdate the swapchain again while
// it is rebuilt: after this many acquisitions in one frame the frame is
// skipped, and the loop tries again once the surface has had time to settle.
constexpr int kMaxAcquireAttempts = 2;

#ifndef TARVIK_DEBUG_NAMES
// A build that defines this as non-zero turns the device's debug names on in create.
#define TARVIK_DEBUG_NAMES 0
#endif

// The loader stays open for the life of the process.
vk::detail::DynamicLoader& loader() {
  static vk::detail::DynamicLoader instance;
  return instance;
}

// Returns the wanted names that no entry of `have` carries, in the order asked for. strcmp
// compares the characters, as equal names from the loader sit at different addresses. An empty
// `wanted` gives an empty result.
template <typename Property, typename NameOf>
std::vector<std::string> missingNames(const std::vector<const char*>& wanted, const std::vector<Property>& have,
                                      NameOf nameOf) {
  std::vector<std::string> missing;
  for (const char* name : wanted) {
    const bool found = std::ranges::any_of(have, [&](const Property& p) { return std::strcmp(nameOf(p), name) == 0; });
    if (!found) {
      missing.emplace_back(name);
    }
  }
  return missing;
}
} // namespace

// Depends on its arguments alone, so the retry rule can be checked without a device. With
// maxAttempts 2, an out-of-date result at attempt 1 gives Retry and at attempt 2 gives Skip. Codes
// not named here end in Fail.
AcquireStep acquireStep(vk::Result result, int attempt, int maxAttempts) {
  switch (result) {
  case vk::Result::eSuccess: return AcquireStep::Draw;
  case vk::Result::eSuboptimalKHR: return AcquireStep::DrawThenRebuild;
  // No image yet (never with an endless timeout, but nothing to draw into).
  case vk::Result::eNotReady:
  case vk::Result::eTimeout: return AcquireStep::Skip;
  case vk::Result::eErrorOutOfDateKHR: return attempt < maxAttempts ? AcquireStep::Retry : AcquireStep::Skip;
  default: return AcquireStep::Fail;
  }
}

std::shared_ptr<VulkanContext> VulkanContext::create(const VulkanContextCreateInfo& info) {
  std::shared_ptr<VulkanContext> context(new VulkanContext());
  context->mWindow = info.window;
  if (!context->mWindow) {
    fatal("No window was specified to the Vulkan context.");
  }
  try {
    // This first init gets just the functions that work without an instance, enough to create one.
    // The DynamicLoader constructor throws when it finds no Vulkan library, which the catch
    // reports.
    VULKAN_HPP_DEFAULT_DISPATCHER.init(loader().getProcAddress<PFN_vkGetInstanceProcAddr>("vkGetInstanceProcAddr"));
  } catch (const std::exception& error) {
    fatal("{}", error.what());
  }

  context->createInstance();
  // The second init loads the functions that need an instance, so it has to come before the first
  // call on the surface or a physical device.
  VULKAN_HPP_DEFAULT_DISPATCHER.init(context->mInstance);

  VkSurfaceKHR surface = VK_NULL_HANDLE;
  if (auto created = context->mWindow->createSurface(context->mInstance, &surface); !created) {
    fatal("Failed to create Vulkan Surface: {}", errorText(created.error()));
  }
  context->mSurface = surface;

  // Must run before pickPhysicalDevice, which scores each device against the extensions registered
  // here. The callback has to be set: calling an empty std::function throws.
  info.configureDeviceExtensions(context->mExtensions);

  auto picked = context->pickPhysicalDevice();
  if (!picked) {
    fatal("Failed to find a suitable physical device! (Available devices: {})", errorText(picked.error()));
  }
  context->mPhysicalDevice = *picked;
  context->mPhysicalDeviceProperties = context->mPhysicalDevice.getProperties2();
  // fmt::styled refers to its argument instead of copying it, so the string needs a name that
  // lives as long as deviceName.
  const std::string name = context->mPhysicalDeviceProperties.properties.deviceName;
  const auto deviceName = fmt::styled(name, fmt::fg(kDeviceColour));
  spdlog::info("Using PhysicalDevice: {}", deviceName);

  context->mExtensions.querySupport(context->mPhysicalDevice);
  spdlog::debug("GPU ({}) Extension support:\n{}", deviceName, context->mExtensions.describe());

  auto device = Device::create({context->mInstance, context->mPhysicalDevice, &context->mExtensions});
  if (!device) {
    fatal("Failed to find a create Vulkan Device: {}", errorText(device.error()));
  }
  context->mDevice = std::move(*device);
  context->mDevice->setDebugNames(TARVIK_DEBUG_NAMES != 0);

  const uint32_t family = context->mDevice->getQueueFamily().index;
  // One queue both draws and presents, so its family must be able to present to this very surface.
  if (!context->mPhysicalDevice.getSurfaceSupportKHR(family, context->mSurface)) {
    fatal("The queue family [{}] does not support presentation.", family);
  }

  // The last member is the swapchain being replaced: none yet, whereas recreateSwapchain passes
  // the old one.
  auto swapchain = Swapchain::create({context->mDevice, context->mWindow, context->mSurface, nullptr});
  if (!swapchain) {
    fatal("Failed to create Swapchain: {}", errorText(swapchain.error()));
  }
  context->mSwapchain = std::move(*swapchain);
  const uint32_t images = context->mSwapchain->getImageCount();
  context->mFrameSync = std::make_unique<FrameSync>(context->mDevice, images, images);

  vk::CommandPoolCreateInfo poolInfo{};
  // Transient suits buffers that are allocated, recorded once and freed, as submitImmediate and
  // endFrame do.
  poolInfo.flags = vk::CommandPoolCreateFlagBits::eTransient;
  poolInfo.queueFamilyIndex = family;
  try {
    context->mCommandPool = context->mDevice->getHandle().createCommandPool(poolInfo);
  } catch (const vk::SystemError& error) {
    fatal("Failed to create CommandPool: {}", errorText(error.what()));
  }
  return context;
}

// The explicit order matters because mFrameSync and mSwapchain are declared before mDevice, so
// left to themselves they would be destroyed after the context's hold on the device. The pool and
// the surface are plain handles that nothing else here destroys.
VulkanContext::~VulkanContext() {
  // Frame slots wait for the device before they go; then everything that
  // needs the surface, then the surface itself. The device (and with it the
  // instance) goes when its last holder lets go.
  mFrameSync.reset();
  mSwapchain.reset();
  if (mDevice && mCommandPool) {
    mDevice->getHandle().destroyCommandPool(mCommandPool);
  }
  if (mInstance && mSurface) {
    mInstance.destroySurfaceKHR(mSurface);
  }
}

void VulkanContext::createInstance() {
  auto windowExtensions = mWindow->getRequiredInstanceExtensions();
  if (!windowExtensions) {
    fatal("{}", windowExtensions.error());
  }
  // These are borrowed pointers: windowExtensions has to stay alive until vk::createInstance has
  // read them.
  std::vector<const char*> extensions{VK_KHR_SURFACE_EXTENSION_NAME, VK_EXT_DEBUG_UTILS_EXTENSION_NAME};
  extensions.insert(extensions.end(), windowExtensions->begin(), windowExtensions->end());

  const auto available = vk::enumerateInstanceExtensionProperties();
  // All missing names are gathered first, so a single message lists them together.
  const auto missing = missingNames(extensions, available,
                                    [](const vk::ExtensionProperties& p) { return p.extensionName.data(); });
  if (!missing.empty()) {
    fatal("The following required Vulkan Instance extensions are missing: {}", fmt::join(missing, ", "));
  }
  // The list is empty, so the check below passes and createInfo keeps its layer count at zero.
  const std::vector<const char*> layers;
  const auto availableLayers = vk::enumerateInstanceLayerProperties();
  const auto missingLayers =
      missingNames(layers, availableLayers, [](const vk::LayerProperties& p) { return p.layerName.data(); });
  if (!missingLayers.empty()) {
    fatal("The following required Vulkan Instance layers are missing: {}", fmt::join(missingLayers, ", "));
  }

  vk::ApplicationInfo appInfo{};
  appInfo.pApplicationName = "ovra-project";
  appInfo.applicationVersion = 0;
  appInfo.pEngineName = "ovra-runtime";
  appInfo.engineVersion = 0;
  appInfo.apiVersion = kApiVersion;
  vk::InstanceCreateInfo createInfo{};
  // Only the address is stored, so appInfo has to outlive the createInstance call.
  createInfo.pApplicationInfo = &appInfo;
  createInfo.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
  createInfo.ppEnabledExtensionNames = extensions.data();
  try {
    mInstance = vk::createInstance(createInfo);
  } catch (const vk::SystemError& error) {
    fatal("Failed to create Vulkan Instance: {}", errorText(error.what()));
  }
}

// Candidates are pushed in the order of `devices`, so the index chooseDevice returns fits both
// lists. transform turns it into the handle and passes an error through unchanged.
std::expected<vk::PhysicalDevice, std::string> VulkanContext::pickPhysicalDevice() const {
  const auto devices = mInstance.enumeratePhysicalDevices();
  std::vector<DeviceCandidate> candidates;
  for (const auto device : devices) {
    const auto properties = device.getProperties2().properties;
    candidates.push_back({reinterpret_cast<uint64_t>(static_cast<VkPhysicalDevice>(device)),
                          std::string(properties.deviceName.data()), properties.deviceType,
                          mExtensions.score(device)});
  }
  return chooseDevice(candidates).transform([&](size_t index) { return devices[index]; });
}

// `record` runs before this returns and the GPU has finished by then, so it may capture locals by
// reference and staging memory can be released right after the call. The price is a stall of the
// whole queue, frames included.
void VulkanContext::submitImmediate(const std::function<void(const vk::CommandBuffer&)>& record) const {
  const vk::Device device = mDevice->getHandle();
  vk::CommandBufferAllocateInfo allocInfo{};
  allocInfo.commandPool = mCommandPool;
  allocInfo.level = vk::CommandBufferLevel::ePrimary;
  allocInfo.commandBufferCount = 1;
  vk::CommandBuffer cmd;
  if (const auto result = device.allocateCommandBuffers(&allocInfo, &cmd); result != vk::Result::eSuccess) {
    fatal("Error: {}", errorText(vk::to_string(result)));
  }
  vk::CommandBufferBeginInfo beginInfo{.flags = vk::CommandBufferUsageFlagBits::eOneTimeSubmit};
  if (const auto result = cmd.begin(&beginInfo); result != vk::Result::eSuccess) {
    fatal("Error: {}", errorText(vk::to_string(result)));
  }
  record(cmd);
  cmd.end();
  vk::SubmitInfo submit{};
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &cmd;
  const vk::Queue queue = mDevice->getQueue();
  if (const auto result = queue.submit(1, &submit, nullptr); result != vk::Result::eSuccess) {
    fatal("Error: {}", errorText(vk::to_string(result)));
  }
  // No fence was submitted, so draining the queue is what tells that the buffer is no longer
  // pending and may be freed.
  queue.waitIdle();
  device.freeCommandBuffers(mCommandPool, cmd);
}

// Only a returned Frame goes on to endFrame. A skipped frame does not advance the slot, so the
// next call uses the same one.
std::expected<std::optional<Frame>, std::string> VulkanContext::beginFrame() {
  if (mSwapchainStale) {
    recreateSwapchain();
  }
  const vk::Device device = mDevice->getHandle();
  Frame frame;
  // If both tries find the surface out of date, the first rebuilds at once and the second skips,
  // leaving the rebuild to the next call.
  for (int attempt = 1;; ++attempt) {
    // Read anew on each pass, because recreateSwapchain replaces mFrameSync and destroys the
    // semaphores and fences of the previous pass.
    frame = mFrameSync->current();
    (void)device.waitForFences(frame.inFlightFence, VK_TRUE, UINT64_MAX);

    vk::AcquireNextImageInfoKHR acquire{};
    acquire.swapchain = mSwapchain->getHandle();
    acquire.timeout = UINT64_MAX;
    acquire.semaphore = frame.imageAvailable;
    acquire.deviceMask = 1;
    // The pointer overload returns the raw result, so an out-of-date swapchain arrives as a value
    // for acquireStep and not as an exception.
    const auto result = device.acquireNextImage2KHR(&acquire, &frame.imageIndex);
    const AcquireStep step = acquireStep(result, attempt, kMaxAcquireAttempts);
    if (step == AcquireStep::Retry) {
      // Nothing was signalled: rebuild and try again with the new images.
      recreateSwapchain();
      continue;
    }
    if (step == AcquireStep::Skip) {
      // Nothing was signalled and the slot's fence is still signalled. An
      // out-of-date surface is rebuilt when the next frame begins.
      mSwapchainStale = result == vk::Result::eErrorOutOfDateKHR;
      return std::nullopt;
    }
    if (step == AcquireStep::Fail) {
      return std::unexpected(fmt::format("vk::Device::acquireNextImage2KHR: {}", vk::to_string(result)));
    }
    if (step == AcquireStep::DrawThenRebuild) {
      // The image is ours and its semaphore signalled: draw this frame, and
      // rebuild before the next one.
      mSwapchainStale = true;
    }
    break;
  }
  // Reset only once an image is ours, so a failed acquisition leaves the
  // slot's fence signalled for the next wait.
  device.resetFences(frame.inFlightFence);
  // Chosen by image and not by slot: presentation may hold this semaphore until the same image is
  // acquired again.
  frame.renderFinished = mFrameSync->renderFinishedFor(frame.imageIndex);

  vk::CommandBufferAllocateInfo allocInfo{};
  allocInfo.commandPool = mCommandPool;
  allocInfo.level = vk::CommandBufferLevel::ePrimary;
  allocInfo.commandBufferCount = 1;
  frame.commandBuffer = device.allocateCommandBuffers(allocInfo).front();
  vk::CommandBufferBeginInfo beginInfo{};
  if (const auto begun = frame.commandBuffer.begin(&beginInfo); begun != vk::Result::eSuccess) {
    return std::unexpected(fmt::format("vk::CommandBuffer::begin: {}", vk::to_string(begun)));
  }
  return std::optional<Frame>(frame);
}

void VulkanContext::endFrame(Frame& frame) {
  try {
    frame.commandBuffer.end();
    vk::SemaphoreSubmitInfo wait{};
    wait.semaphore = frame.imageAvailable;
    // Waiting at all stages keeps any command of the buffer, layout transitions included, from
    // running before the image is available.
    wait.stageMask = vk::PipelineStageFlagBits2::eAllCommands;
    vk::CommandBufferSubmitInfo command{};
    command.commandBuffer = frame.commandBuffer;
    vk::SemaphoreSubmitInfo signal{};
    signal.semaphore = frame.renderFinished;
    signal.stageMask = vk::PipelineStageFlagBits2::eAllCommands;
    vk::SubmitInfo2 submit{};
    submit.waitSemaphoreInfoCount = 1;
    submit.pWaitSemaphoreInfos = &wait;
    submit.commandBufferInfoCount = 1;
    submit.pCommandBufferInfos = &command;
    submit.signalSemaphoreInfoCount = 1;
    submit.pSignalSemaphoreInfos = &signal;
    const vk::Queue queue = mDevice->getQueue();
    // The fence signals once the GPU has finished this buffer; beginFrame waits for it before
    // using the slot again.
    queue.submit2(submit, frame.inFlightFence);

    const vk::SwapchainKHR swapchain = mSwapchain->getHandle();
    vk::PresentInfoKHR present{};
    present.waitSemaphoreCount = 1;
    // Presentation waits for the semaphore the submission signals, so the image is not shown half
    // drawn.
    present.pWaitSemaphores = &frame.renderFinished;
    present.swapchainCount = 1;
    present.pSwapchains = &swapchain;
    present.pImageIndices = &frame.imageIndex;
    // As with the acquisition, the pointer overload returns its code, so an out-of-date surface
    // reaches the branch below instead of the catch.
    const auto presented = queue.presentKHR(&present);
    if (presented == vk::Result::eErrorOutOfDateKHR || presented == vk::Result::eSuboptimalKHR) {
      mSwapchainStale = true;
    } else if (presented != vk::Result::eSuccess) {
      fatal("{}", errorText(fmt::format("vk::Queue::presentKHR: {}", vk::to_string(presented))));
    }
    // The command buffer is freed just below, which is allowed only once the GPU is done with it.
    queue.waitIdle();
  } catch (const vk::SystemError& error) {
    fatal("{}", errorText(error.what()));
  }
  mDevice->getHandle().freeCommandBuffers(mCommandPool, frame.commandBuffer);
  frame.commandBuffer = nullptr;
  mFrameSync->advance();
}

void VulkanContext::recreateSwapchain() {
  // Usually idle already (endFrame drains the queue), but the old images and
  // the semaphores presentation held must be free before they go.
  try {
    mDevice->getHandle().waitIdle();
  } catch (const vk::SystemError& error) {
    fatal("{}", errorText(error.what()));
  }
  std::unique_ptr<Swapchain> old = std::move(mSwapchain);
  // The old swapchain is lent by raw pointer, so it has to stay alive until create returns and is
  // destroyed only afterwards.
  auto created = Swapchain::create({mDevice, mWindow, mSurface, old.get()});
  if (!created) {
    fatal("Failed to create Swapchain: {}", errorText(created.error()));
  }
  mSwapchain = std::move(*created);
  old.reset();
  // Fresh semaphores: the old swapchain's presentations may still have held
  // some. The slot count stays, as the per-frame resources sized by it do.
  const uint32_t slots = mFrameSync->getCount();
  mFrameSync.reset();
  // A start with three images gives three slots and three images' semaphores; a rebuild that
  // yields four images keeps three slots and passes four as the image count.
  mFrameSync = std::make_unique<FrameSync>(mDevice, slots, mSwapchain->getImageCount());
  mSwapchainStale = false;
  // Owners compare this with the value they last saw, so it moves only after the new swapchain is
  // in place.
  ++mSwapchainRevision;
  const vk::Extent2D extent = mSwapchain->getExtent();
  spdlog::info("Swapchain recreated: {}x{}", extent.width, extent.height);
}

} // namespace ovra::rhi
