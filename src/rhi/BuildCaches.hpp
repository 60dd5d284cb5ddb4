#pragma once
// The caches one device's pipeline builds use: compiled shaders
// (ShaderCache) and the Vulkan pipeline cache (PipelineCache), both in one
// cache folder. Whoever owns the device opens them once; every pipeline build
// on that device (PipelineBuilder, the UI's back end) finds them by the
// device's handle, so none of the many places that build a pipeline needs a
// new parameter. Without them a build compiles every stage and hands Vulkan
// no pipeline cache.

#include <filesystem>
#include <memory>

#include "rhi/Device.hpp"
#include "rhi/PipelineCache.hpp"
#include "rhi/ShaderCache.hpp"

namespace ovra::rhi {

class BuildCaches {
public:
  /// The caches in `folder` (made when missing) for builds on `device` until
  /// this object goes; none, with a warning, when the folder cannot be made.
  static std::unique_ptr<BuildCaches> open(const std::shared_ptr<Device>& device, const std::filesystem::path& folder);
  /// Writes the pipeline cache (when it learnt something) and lets go.
  ~BuildCaches();
  BuildCaches(const BuildCaches&) = delete;
  BuildCaches& operator=(const BuildCaches&) = delete;

  ShaderCache& getShaderCache() { return *mShaders; }
  PipelineCache& getPipelineCache() { return *mPipelines; }

  /// The caches open for `device`, or none.
  static ShaderCache* shaderCacheOf(vk::Device device);
  static vk::PipelineCache pipelineCacheOf(vk::Device device);

private:
  BuildCaches() = default;

  vk::Device mDevice;
  std::unique_ptr<ShaderCache> mShaders;
  std::unique_ptr<PipelineCache> mPipelines;
};

} // namespace ovra::rhi
