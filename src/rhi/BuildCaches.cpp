/*
 * Opens the on-disk shader and pipeline caches of a device and lets other code find them by device
 * handle alone. Opening enters the object in a process-wide registry, and destruction removes it
 * and then saves the pipeline cache.
 */
#include "rhi/BuildCaches.hpp"

#include <mutex>
#include <system_error>
#include <unordered_map>

#include "base/Log.hpp"
#include "base/PlayerFolders.hpp"

namespace ovra::rhi {

namespace {
constexpr std::string_view kPipelineCacheFile = "pipelines.bin";

// The open caches by device. Looked up from the threads that compile a
// pipeline's stages as well, hence the lock.
std::mutex gRegistryMutex;
// The pointers do not own their caches; each destructor takes its own entry out.
std::unordered_map<VkDevice, BuildCaches*>& registry() {
  static std::unordered_map<VkDevice, BuildCaches*> open;
  return open;
}
} // namespace

std::unique_ptr<BuildCaches> BuildCaches::open(const std::shared_ptr<Device>& device,
                                               const std::filesystem::path& folder) {
  // Private to the player, as the XDG rules ask of the folders they name.
  if (const auto made = makePlayerFolder(folder); !made) {
    spdlog::warn("Cache folder '{}' cannot be made ({}): every shader is compiled at each start.", folder.string(),
                 made.error());
    return nullptr;
  }
  std::unique_ptr<BuildCaches> caches(new BuildCaches());
  caches->mDevice = device->getHandle();
  caches->mShaders = std::make_unique<ShaderCache>(folder);
  caches->mPipelines = PipelineCache::open(device, folder / kPipelineCacheFile);
  const std::lock_guard lock(gRegistryMutex);
  // Registered last, because the lookups use both caches without a null check. A second open for
  // the same device replaces the entry.
  registry()[caches->mDevice] = caches.get();
  return caches;
}

BuildCaches::~BuildCaches() {
  {
    const std::lock_guard lock(gRegistryMutex);
    const auto found = registry().find(mDevice);
    // A newer object may have taken over this device's entry, which must then stay.
    if (found != registry().end() && found->second == this) {
      registry().erase(found);
    }
  }
  mPipelines->save();
}

// The lock covers only the lookup, so the BuildCaches must outlive any use of the returned
// pointer.
ShaderCache* BuildCaches::shaderCacheOf(vk::Device device) {
  const std::lock_guard lock(gRegistryMutex);
  const auto found = registry().find(device);
  return found == registry().end() ? nullptr : found->second->mShaders.get();
}

vk::PipelineCache BuildCaches::pipelineCacheOf(vk::Device device) {
  const std::lock_guard lock(gRegistryMutex);
  const auto found = registry().find(device);
  // Vulkan takes a null pipeline cache to mean building without one.
  return found == registry().end() ? vk::PipelineCache{} : found->second->mPipelines->getHandle();
}

} // namespace ovra::rhi
