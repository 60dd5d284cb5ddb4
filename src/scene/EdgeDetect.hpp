#pragma once
// Outlines over the finished main pass: a full-screen triangle reads the
// pass's depth buffer and blends an edge colour into the swapchain image
// wherever the depth jumps. The colour, threshold and planes are push
// constants, so one pass serves the game and the debug views.

#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "rhi/Frame.hpp"

namespace ovra::rhi {
class Descriptor;
class Image;
class Pipeline;
class Sampler;
class VulkanContext;
} // namespace ovra::rhi

/// The fragment shader's push-constant block (32 bytes).
struct EdgeDetectPush {
  glm::vec4 edgeColor;
  float threshold;
  uint32_t mode;
  float nearPlane;
  float farPlane;
};

class EdgeDetect {
public:
  static constexpr float kDefaultThreshold = 0.0001f;
  /// `debugMode` draws the debug layer's hard diagnostic edges instead of the game's soft ones.
  EdgeDetect(std::shared_ptr<ovra::rhi::VulkanContext> context, std::shared_ptr<ovra::rhi::Image> depthImage,
             const glm::vec3& edgeColor, bool debugMode);
  ~EdgeDetect();
  EdgeDetect(const EdgeDetect&) = delete;
  EdgeDetect& operator=(const EdgeDetect&) = delete;

  void setThreshold(float threshold) { mThreshold = threshold; }
  /// Draws `edgeColor` edges from now on: the debug views' hard ones when
  /// `debugMode`, the game's soft ones otherwise.
  void setStyle(const glm::vec3& edgeColor, bool debugMode) {
    mEdgeColor = glm::vec4(edgeColor, 1.0f);
    mMode = debugMode ? 1u : 0u;
  }
  void setPlanes(float nearPlane, float farPlane) {
    mNearPlane = nearPlane;
    mFarPlane = farPlane;
  }
  float getThreshold() const { return mThreshold; }
  /// Reads another depth image from now on (the main pass's, rebuilt at a new
  /// size). The queue must be idle.
  void setDepthImage(std::shared_ptr<ovra::rhi::Image> depthImage);
  const std::shared_ptr<ovra::rhi::Image>& getDepthImage() const { return mDepthImage; }
  EdgeDetectPush pushBlock() const { return {mEdgeColor, mThreshold, mMode, mNearPlane, mFarPlane}; }

  /// Records the pass: outside any rendering scope, after the main pass. The
  /// depth image must be in DEPTH_ATTACHMENT_OPTIMAL and is left there again.
  void render(const ovra::rhi::Frame& frame);
  /// The same into `target`, a colour image of the swapchain's format and the
  /// depth image's size (the reduced-resolution scene of the Fast quality).
  void render(const ovra::rhi::Frame& frame, ovra::rhi::Image& target);

private:
  void createResources();
  void writeDescriptor();
  void record(const ovra::rhi::Frame& frame, const vk::ImageMemoryBarrier2& targetBarrier, vk::ImageView target,
              vk::Extent2D extent);

  std::shared_ptr<ovra::rhi::VulkanContext> mContext;
  std::shared_ptr<ovra::rhi::Image> mDepthImage;
  std::shared_ptr<ovra::rhi::Descriptor> mDescriptor;
  std::unique_ptr<ovra::rhi::Pipeline> mPipeline;
  std::unique_ptr<ovra::rhi::Sampler> mSampler;
  glm::vec4 mEdgeColor;
  uint32_t mMode;
  float mThreshold = kDefaultThreshold;
  float mNearPlane = 0.0f;
  float mFarPlane = 1.0f;
};
