#pragma once
// The base of everything that lives in the scene and takes part in the frame:
// a name, a transform, an optional mesh and pipeline, and the eight operations
// through which the framework drives it.

#include <memory>
#include <string>
#include <vector>

#include <SDL3/SDL_events.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "rhi/Frame.hpp"

namespace ovra {

class Geometry;
namespace rhi {
class Pipeline;
}

struct ShadowReceiverBox;

struct Transform {
  glm::vec3 position{0.0f};
  glm::vec3 scale{1.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; // identity
};

/// translate × rotate × scale: scale first, then rotation, then translation.
glm::mat4 modelMatrix(const Transform& transform);

struct GameObjectInfo {
  std::shared_ptr<rhi::Pipeline> pipeline;
  std::shared_ptr<Geometry> geometry;
  std::string name;
  Transform transform;
};

/// One mesh for the debug renderer, in world space.
struct DebugDraw {
  glm::mat4 model{1.0f};
  const Geometry* geometry = nullptr;
};

class GameObject {
public:
  explicit GameObject(GameObjectInfo info);
  virtual ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  virtual void onEvent(const SDL_Event& event);
  virtual void update(float dt, const rhi::Frame& frame);
  virtual void render(const rhi::Frame& frame);
  /// Draws the mesh into one shadow cascade: model and light matrices as push constants.
  virtual void renderShadow(const rhi::Frame& frame, rhi::Pipeline& pipeline, const glm::mat4& lightViewProjection);
  virtual void renderWireframe(const rhi::Frame& frame);
  virtual void collectDebugDraws(std::vector<DebugDraw>& draws);
  /// Adds boxes around whatever of this object receives the sun's shadows,
  /// so that the shadow pass keeps what shades it. Objects drawn with the
  /// shadow lookup report themselves; the default reports nothing.
  virtual void collectShadowReceivers(std::vector<ShadowReceiverBox>& boxes) const;
  /// Whether everything this object draws in the main pass is solid: no
  /// blending, depth written. Solid objects go before the ground, so that the
  /// ground's costly shading is skipped wherever they cover it; the default,
  /// false, keeps an object after the ground.
  virtual bool isSolid() const { return false; }

  glm::mat4 modelMatrix() const { return ovra::modelMatrix(mTransform); }
  const std::string& getName() const { return mName; }
  const Transform& getTransform() const { return mTransform; }

protected:
  Transform mTransform;
  std::shared_ptr<Geometry> mGeometry;
  std::shared_ptr<rhi::Pipeline> mPipeline;
  std::string mName;
};

} // namespace ovra
