#pragma once
// The course's world as the game draws it: the main pass in its draw order,
// the outline pass over it, and the race's clock and counter in the window
// pass. It holds no state of the race: the game layer hands it, each frame,
// the world and where the ghost is, if anywhere.

#include <memory>

#include "rhi/Frame.hpp"

namespace ovra {
class FrameTargets;
class Scene;
} // namespace ovra

namespace tarvik {

class CourseWorld;
struct GhostFrame;

class WorldRenderer {
public:
  /// Draws `scene`'s objects into `targets`; the scene must outlive the renderer.
  WorldRenderer(ovra::Scene& scene, std::shared_ptr<ovra::FrameTargets> targets);

  /// Records the main pass (solid objects, the ground, the faded trees, the
  /// see-through ghost at `ghost` when given, the rest) and the outline pass
  /// over it, scaled up into the swapchain image at a reduced resolution.
  void render(const ovra::rhi::Frame& frame, const CourseWorld& world, const GhostFrame* ghost) const;
  /// Records the race's clock and counter, inside the window pass.
  void renderWindowPass(const ovra::rhi::Frame& frame, const CourseWorld& world) const;

private:
  ovra::Scene* mScene = nullptr;
  std::shared_ptr<ovra::FrameTargets> mTargets;
};

} // namespace tarvik
