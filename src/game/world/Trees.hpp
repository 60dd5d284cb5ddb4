#pragma once
// The forest as drawn: all trees with one instanced draw (and one per shadow
// cascade), cell by cell so a pass draws only the cells it reaches. Where
// the trees stand is the course layout's (TreeLayout).

#include <Jolt/Jolt.h>

#include <Jolt/Math/Quat.h>
#include <Jolt/Physics/Body/BodyID.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "game/course/TreeLayout.hpp"
#include "rhi/Upload.hpp"
#include "scene/GameObject.hpp"
#include "scene/MeshPipeline.hpp"
#include "scene/ShadowMap.hpp"

namespace ovra {
class Physics;
class Geometry;
class glTF;
namespace rhi {
class Buffer;
class Descriptor;
class Image;
class Pipeline;
class Sampler;
class VulkanContext;
} // namespace rhi
} // namespace ovra

namespace tarvik {

class GroundHeights;

/// Trees grouped by where they stand, so that a pass draws only the groups
/// its view volume reaches. The instances of a cell are consecutive.
struct TreeCell {
  uint32_t firstInstance = 0;
  uint32_t instanceCount = 0;
  glm::vec3 lo{0.0f}; ///< bounds of the cell's trees, world metres
  glm::vec3 hi{0.0f};
};

struct InstanceRange {
  uint32_t first = 0;
  uint32_t count = 0;
  bool operator==(const InstanceRange&) const = default;
};

/// Orders the trees cell by cell (a square grid of `cellsPerSide` cells over
/// the world; within a cell the order is kept) and returns the cells that
/// hold trees with their bounds. `radius` and the heights `bottom` to `top`
/// bound the tree model at scale 1, turned any way about Y.
std::vector<TreeCell> groupTreesIntoCells(std::vector<TreeInstance>& trees, int cellsPerSide, float radius,
                                          float bottom, float top);

/// The instance ranges of the trees, one box each in instance order, that can
/// shade anything read from a shadow cascade: not wholly outside its box
/// (`lightViewProjection`) nor wholly outside its footprint.
std::vector<InstanceRange> treesInShadowFootprint(std::span<const ovra::ShadowReceiverBox> boxes,
                                                  const glm::mat4& lightViewProjection,
                                                  const ovra::ShadowFootprint& footprint);

/// The instance ranges of the cells not wholly outside the volume that
/// `clipFromWorld` maps into -w..w in x and y and 0..w in z (a camera's
/// frustum or a shadow cascade's box), nearest cell first by the depth of its
/// centre; ranges that follow one another in memory are merged.
std::vector<InstanceRange> visibleTreeRanges(std::span<const TreeCell> cells, const glm::mat4& clipFromWorld);

/// The instance ranges of the trees, one box each in instance order, that
/// come within `reach` of the line of sight from `eye` to `focus`: the ones
/// the view fade can thin out.
std::vector<InstanceRange> treesNearSight(std::span<const ovra::ShadowReceiverBox> boxes, const glm::vec3& eye,
                                          const glm::vec3& focus, float reach);

class Trees final : public ovra::GameObject {
public:
  /// Draws `trees` (on the ground and grown, as the course's layout has
  /// them); their trunks are the race simulation's.
  Trees(ovra::GameObjectInfo info, std::vector<TreeInstance> trees, std::shared_ptr<ovra::rhi::VulkanContext> context,
        const std::shared_ptr<ovra::rhi::Descriptor>& sceneDescriptor);
  ~Trees() override;

  /// The trees in view; with a view focus, only where the fade does not
  /// reach (renderFaded draws the rest).
  void render(const ovra::rhi::Frame& frame) override;
  /// The faded parts of the trees near the line of sight, thinned out. Drawn
  /// after the world behind them (the ground, the car), which shows through
  /// their holes; the holes still hold the tree's depth, so the outline pass
  /// sees a whole tree and draws no stipple of edges there.
  void renderFaded(const ovra::rhi::Frame& frame);
  void renderShadow(const ovra::rhi::Frame& frame, ovra::rhi::Pipeline& shadowMapPipeline,
                    const glm::mat4& lightViewProjection) override;
  void collectDebugDraws(std::vector<ovra::DebugDraw>& draws) override;
  void collectShadowReceivers(std::vector<ovra::ShadowReceiverBox>& boxes) const override;
  /// Their faded parts are drawn apart, after the ground (renderFaded).
  bool isSolid() const override { return true; }

  const std::vector<TreeInstance>& getInstances() const { return mInstances; }

  /// What the camera looks at (the car): trees in the way or right in front
  /// of the camera are dithered out so it stays in sight. Unset, trees are
  /// drawn whole.
  std::function<glm::vec3()> mViewFocusProvider;
  /// The camera's projection times view, for drawing only the cells in view;
  /// without it every tree is drawn.
  std::function<glm::mat4()> mViewProjectionProvider;
  /// Where the camera stands, for drawing the faded parts of only the trees
  /// near the line of sight; without it no tree fades.
  std::function<glm::vec3()> mEyeProvider;
  /// The footprint of the shadow cascade drawn with a light matrix (nullptr
  /// for none), for leaving out the trees whose shadow nobody sees; without
  /// it the trees are culled by the cascade's box alone.
  std::function<const ovra::ShadowFootprint*(const glm::mat4&)> mShadowFootprintProvider;

private:
  void loadModel();
  void createTreeTexture();
  void createInstanceBuffer();
  void createPipelines(const std::shared_ptr<ovra::rhi::Descriptor>& sceneDescriptor);
  /// The push block of both tree pipelines with this frame's view fade.
  ovra::PhongPushConstants pushBlock(ovra::ViewFadePart part) const;
  void createShadowPipeline(const std::shared_ptr<ovra::rhi::Descriptor>& sceneDescriptor);
  /// The cells in view of `clipFromWorld`; every tree when it is null.
  std::vector<InstanceRange> rangesIn(const glm::mat4* clipFromWorld) const;
  void drawInstances(const ovra::rhi::Frame& frame, const ovra::Geometry& mesh,
                     std::span<const InstanceRange> ranges) const;
  void groupIntoCells();

  std::shared_ptr<ovra::rhi::VulkanContext> mContext;
  std::unique_ptr<ovra::glTF> mTreeModel;
  /// The model's triangles over shared corners, for the shadow pass.
  std::unique_ptr<ovra::Geometry> mShadowMesh;
  std::shared_ptr<ovra::rhi::Pipeline> mTreePipeline;
  std::shared_ptr<ovra::rhi::Pipeline> mFadedPipeline; ///< the same, blending its holes away
  std::shared_ptr<ovra::rhi::Pipeline> mShadowPipeline;
  ovra::rhi::Texture mTexture;
  std::shared_ptr<ovra::rhi::Buffer> mInstanceBuffer;
  std::vector<TreeInstance> mInstances;
  std::vector<TreeCell> mCells;
  std::vector<ovra::ShadowReceiverBox> mReceiverBoxes; ///< one around each tree
};

} // namespace tarvik
