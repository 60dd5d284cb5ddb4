/*
 * Records a frame's passes into either the swapchain image with a window-size depth buffer, or a
 * smaller colour and depth pair that is scaled up afterwards. Per frame the order is main pass,
 * post pass, window pass: beginMainPass notes which pair it drew into, and renderPostPass relies
 * on that note. Changes of size or scale meet in rebuildSceneTarget, which replaces the smaller
 * pair and moves the outline to the depth now in use.
 */
#include "scene/FrameTargets.hpp"

#include <array>

#include <glm/vec3.hpp>

#include "base/Log.hpp"
#include "rhi/Image.hpp"
#include "rhi/VulkanContext.hpp"
#include "scene/DepthImage.hpp"
#include "scene/EdgeDetect.hpp"
#include "scene/SceneTarget.hpp"

namespace ovra {

namespace {
constexpr glm::vec3 kOutlineColour{0.0f, 0.0f, 0.0f};
constexpr glm::vec3 kDebugOutlineColour{1.0f, 0.0f, 0.0f};
// The upper end of the viewports' 0 to 1 depth range. Pixels that no geometry covers keep it, so
// the outline pass reads them as lying at the far plane.
constexpr float kFarthestDepth = 1.0f;
} // namespace

// The scale starts at 1, so there is no reduced target yet and the outline starts on the window's
// depth, which therefore has to be created first.
FrameTargets::FrameTargets(std::shared_ptr<rhi::VulkanContext> context) : mContext(std::move(context)) {
  mWindowExtent = mContext->getSwapchain()->getExtent();
  mWindowDepth = orFatal(createDepthImage(mContext->getDevice(), mWindowExtent, "FrameTargets-Depth"));
  mOutline = std::make_unique<EdgeDetect>(mContext, mWindowDepth, kOutlineColour, false);
}

// Defined here because the header only forward-declares SceneTarget and EdgeDetect, and unique_ptr
// needs the complete types to delete them. The outline, which shares a depth image, goes first and
// the context last.
FrameTargets::~FrameTargets() {
  mOutline.reset();
  mSceneTarget.reset();
  mWindowDepth.reset();
  mContext.reset();
}

void FrameTargets::resize(vk::Extent2D window) {
  mWindowExtent = window;
  mWindowDepth = orFatal(createDepthImage(mContext->getDevice(), mWindowExtent, "FrameTargets-Depth"));
  // Dropped before the rebuild, so a reduced scale gets a fresh target even if its size comes out
  // the same.
  mSceneTarget.reset();
  rebuildSceneTarget();
}

void FrameTargets::setResolutionScale(float scale) {
  mScale = scale;
  rebuildSceneTarget();
}

// Also points the outline at the depth the scene's pass now writes. Called
// every frame with an unchanged scale, so it touches nothing then: the
// outline's descriptor may only be rewritten with the queue idle.
void FrameTargets::rebuildSceneTarget() {
  // Taken before the target changes, so the messages below appear only when the drawn size moves.
  // After resize, which has already dropped the target, this is the new window size: a reduced
  // size is then logged again, full size is not.
  const vk::Extent2D before = getSceneExtent();
  if (mScale >= 1.0f) {
    mSceneTarget.reset();
    // This flag must fall together with the target, since renderPostPass dereferences the target
    // whenever it is set.
    mMainPassReduced = false;
  } else if (const vk::Extent2D extent = scaledExtent(mWindowExtent, mScale);
             !mSceneTarget || mSceneTarget->getExtent() != extent) {
    mSceneTarget = std::make_unique<SceneTarget>(mContext, extent);
  }
  // What the 3D passes really draw at, read off the image they draw into.
  if (mSceneTarget && mSceneTarget->getColour()->getExtent() != before) {
    const vk::Extent2D drawn = mSceneTarget->getColour()->getExtent();
    spdlog::info("3D passes at {}x{} of the window's {}x{}", drawn.width, drawn.height, mWindowExtent.width,
                 mWindowExtent.height);
  } else if (!mSceneTarget && before != mWindowExtent) {
    spdlog::info("3D passes at the window's {}x{}", mWindowExtent.width, mWindowExtent.height);
  }
  // Comparing pointers is enough: the outline shares ownership of its old image, so a newly
  // created one cannot have the same address.
  if (mOutline->getDepthImage() != getSceneDepth()) {
    mOutline->setDepthImage(getSceneDepth());
  }
}

void FrameTargets::setOutlineThreshold(float threshold) { mOutline->setThreshold(threshold); }

// The existence of the target, not the scale, decides here and in getSceneDepth, so size and depth
// belong to the same pair.
vk::Extent2D FrameTargets::getSceneExtent() const { return mSceneTarget ? mSceneTarget->getExtent() : mWindowExtent; }

const std::shared_ptr<rhi::Image>& FrameTargets::getSceneDepth() const {
  return mSceneTarget ? mSceneTarget->getDepth() : mWindowDepth;
}

void FrameTargets::beginMainPass(const rhi::Frame& frame, vk::ClearColorValue clear, PassSize size) {
  // A Scene pass without a reduced target falls back to the window's images. With a 1280x720
  // target in a 1920x1080 window, Scene draws at 1280x720, while Window draws at 1920x1080 and
  // leaves the flag false, so no scale-up follows.
  const bool reduced = size == PassSize::Scene && mSceneTarget;
  mMainPassReduced = reduced;
  const vk::CommandBuffer cmd = frame.commandBuffer;
  rhi::Swapchain* swapchain = mContext->getSwapchain();
  const vk::Extent2D extent = reduced ? mSceneTarget->getExtent() : mWindowExtent;
  rhi::Image& depthImage = reduced ? *mSceneTarget->getDepth() : *mWindowDepth;
  const vk::ImageView colourView =
      reduced ? mSceneTarget->getColour()->getImageView() : swapchain->getImageView(frame.imageIndex);

  // Layout transitions have to be recorded before beginRendering, and the states must agree with
  // the layouts named in the attachments below.
  const std::array barriers{
      reduced ? mSceneTarget->getColour()->transition(rhi::kColorAttachmentState)
              : swapchain->transitionImage(frame.imageIndex, rhi::kColorAttachmentState),
      depthImage.transition(rhi::kDepthAttachmentState),
  };
  cmd.pipelineBarrier2({.imageMemoryBarrierCount = uint32_t(barriers.size()), .pImageMemoryBarriers = barriers.data()});

  const vk::Rect2D area{{0, 0}, extent};
  cmd.setScissor(0, 1, &area);
  const vk::Viewport viewport{0.0f, 0.0f, float(extent.width), float(extent.height), 0.0f, 1.0f};
  cmd.setViewport(0, 1, &viewport);

  const vk::RenderingAttachmentInfo colour{.imageView = colourView,
                                           .imageLayout = vk::ImageLayout::eColorAttachmentOptimal,
                                           .loadOp = vk::AttachmentLoadOp::eClear,
                                           .storeOp = vk::AttachmentStoreOp::eStore,
                                           .clearValue = {.color = clear}};
  // Stored rather than discarded, because the outline pass reads this depth after rendering has
  // ended.
  const vk::RenderingAttachmentInfo depth{.imageView = depthImage.getImageView(),
                                          .imageLayout = vk::ImageLayout::eDepthAttachmentOptimal,
                                          .loadOp = vk::AttachmentLoadOp::eClear,
                                          .storeOp = vk::AttachmentStoreOp::eStore,
                                          .clearValue = {.depthStencil = {kFarthestDepth, 0}}};
  cmd.beginRendering({.renderArea = area,
                      .layerCount = 1,
                      .colorAttachmentCount = 1,
                      .pColorAttachments = &colour,
                      .pDepthAttachment = &depth});
}

// Has to come before renderPostPass, whose outline is recorded outside any rendering scope.
void FrameTargets::endMainPass(const rhi::Frame& frame) const { frame.commandBuffer.endRendering(); }

void FrameTargets::renderPostPass(const rhi::Frame& frame, const std::optional<OutlineSettings>& outline) {
  if (outline) {
    // A window-size pass (the debug views') below a reduced scale wrote the
    // window's depth, not the scene's. Frames are recorded with the queue
    // idle (each waits for its own end), and this frame has not bound the
    // outline's descriptor yet, so it may be pointed elsewhere here.
    const std::shared_ptr<rhi::Image>& depth = mMainPassReduced ? mSceneTarget->getDepth() : mWindowDepth;
    if (mOutline->getDepthImage() != depth) {
      mOutline->setDepthImage(depth);
    }
    const bool debug = outline->style == OutlineStyle::Debug;
    mOutline->setStyle(debug ? kDebugOutlineColour : kOutlineColour, debug);
    mOutline->setPlanes(outline->nearPlane, outline->farPlane);
    // The outline's colour image must have the size of the depth it reads, so a reduced pass gets
    // its lines in the reduced image, not in the swapchain's.
    if (mMainPassReduced) {
      mOutline->render(frame, *mSceneTarget->getColour());
    } else {
      mOutline->render(frame);
    }
  }
  // Comes last so that the outlines are scaled up with the picture. It runs even without outlines,
  // as otherwise a reduced scene would not reach the swapchain image.
  if (mMainPassReduced) {
    mSceneTarget->presentInto(frame);
  }
}

void FrameTargets::beginWindowPass(const rhi::Frame& frame) const {
  const vk::CommandBuffer cmd = frame.commandBuffer;
  rhi::Swapchain* swapchain = mContext->getSwapchain();
  rhi::recordBarrier(cmd, swapchain->transitionImage(frame.imageIndex, rhi::kColorAttachmentState));

  const vk::Rect2D area{{0, 0}, mWindowExtent};
  cmd.setScissor(0, 1, &area);
  const vk::Viewport viewport{0.0f, 0.0f, float(mWindowExtent.width), float(mWindowExtent.height), 0.0f, 1.0f};
  cmd.setViewport(0, 1, &viewport);
  // Loading keeps the finished picture under whatever is drawn next; a clear would erase it.
  const vk::RenderingAttachmentInfo colour{.imageView = swapchain->getImageView(frame.imageIndex),
                                           .imageLayout = vk::ImageLayout::eColorAttachmentOptimal,
                                           .loadOp = vk::AttachmentLoadOp::eLoad,
                                           .storeOp = vk::AttachmentStoreOp::eStore};
  cmd.beginRendering({.renderArea = area, .layerCount = 1, .colorAttachmentCount = 1, .pColorAttachments = &colour});
}

void FrameTargets::endWindowPass(const rhi::Frame& frame) const { frame.commandBuffer.endRendering(); }

SettingsStore::Subscription followOutlineThreshold(SettingsStore& settings, FrameTargets& targets) {
  targets.setOutlineThreshold(settings.get().edgeThreshold);
  // The callback holds a plain reference to the targets. It compares old and new values, so
  // changes to other settings leave the outline alone.
  return settings.subscribe([&targets](const Settings& now, const Settings& before) {
    if (now.edgeThreshold != before.edgeThreshold) {
      targets.setOutlineThreshold(now.edgeThreshold);
    }
  });
}

} // namespace ovra
