/*
 * Builds one course into the scene and takes it out again. The maps become a layout, the layout
 * feeds the simulation, and the drawn terrain and game objects are then made around that
 * simulation. The scene is handed raw pointers and callbacks into this object's parts, so the
 * destructor has to withdraw them before the parts they rely on are freed.
 */
#include "game/course/CourseWorld.hpp"

#include "base/Log.hpp"
#include "game/car/Exhaust.hpp"
#include "game/car/GhostCar.hpp"
#include "game/car/Vehicle.hpp"
#include "game/course/Checkpoints.hpp"
#include "game/course/CourseLayout.hpp"
#include "game/course/Trees.hpp"
#include "game/hud/Timer.hpp"
#include "game/race/RaceSim.hpp"
#include "scene/Scene.hpp"
#include "scene/ShadowMap.hpp"
#include "scene/Terrain.hpp"

using namespace ovra;

namespace tarvik {

namespace {

GameObjectInfo objectInfo(const char* name) {
  return GameObjectInfo{.pipeline = {}, .geometry = {}, .name = name, .transform = {}};
}

} // namespace

CourseWorld::CourseWorld(const CourseFiles& files, std::shared_ptr<rhi::VulkanContext> context, Scene& scene)
    : mScene(scene) {
  WorldMaps maps = loadWorldMaps(files.heightmap, files.propMap);
  // Has to run before `maps.heightmap` is moved into the terrain, because the layout is made from
  // the whole of `maps`.
  CourseLayout layout = layoutCourse(maps, files.start);
  // Built while the layout is still complete; its trees are moved out further down.
  mSim = std::make_unique<RaceSim>(layout);

  // The ground's body is the simulation's; the drawn terrain only draws.
  mTerrain = std::make_unique<Terrain>(context, scene.getDescriptor(), nullptr, std::move(maps.heightmap));
  scene.setTerrain(mTerrain.get());
  if (ShadowMap* shadowMap = scene.getShadowMap()) {
    shadowMap->createTerrainShadowPipeline(mTerrain->getDescriptor());
  }

  // The game objects, in the order the scene updates and draws them.
  mVehicle = scene.addObject<Vehicle>(objectInfo("Vehicle"), *mSim, context, scene.getDescriptor());
  // The exhaust is given the vehicle's pointer, so the vehicle must exist first.
  mExhaust = scene.addObject<Exhaust>(objectInfo("Exhaust"), mVehicle, context, scene.getDescriptor());
  mTrees = scene.addObject<Trees>(objectInfo("Trees"), std::move(layout.trees), context, scene.getDescriptor());
  // The callback keeps a bare pointer to the car, which holds because the destructor removes the
  // trees before the vehicle.
  mTrees->mViewFocusProvider = [car = mVehicle] { return car->getPosition(); };
  mTrees->mViewProjectionProvider = [scene = &scene] {
    const CameraUniform& camera = scene->getCameraUniform();
    return camera.projection * camera.view;
  };
  mTrees->mEyeProvider = [scene = &scene] { return glm::vec3(scene->getCameraUniform().position); };
  mTrees->mShadowFootprintProvider = [scene = &scene](const glm::mat4& lightViewProjection) {
    // Asked for at each call, since the scene may have no shadow map; the answer is then null.
    const ShadowMap* shadows = scene->getShadowMap();
    return shadows != nullptr ? shadows->footprintFor(lightViewProjection) : nullptr;
  };
  mCheckpoints = scene.addObject<Checkpoints>(objectInfo("Checkpoints"), *mSim, context, scene.getDescriptor());
  mTimer = scene.addObject<Timer>(objectInfo("Timer"), *mSim, context);
  mGhostCar = std::make_unique<GhostCar>(context, scene.getDescriptor(), *mVehicle);
}

const GroundHeights& CourseWorld::getGround() const { return mSim->getCourse().ground; }

CourseWorld::~CourseWorld() {
  // The ghost car was built from the vehicle, so it goes first.
  mGhostCar.reset();
  // The objects that read the simulation go before it.
  for (GameObject* object : std::initializer_list<GameObject*>{mTimer, mCheckpoints, mTrees, mExhaust, mVehicle}) {
    mScene.removeObject(object);
  }
  // Clears the scene's terrain only if it is still this course's, so a terrain set by someone else
  // stays.
  if (mScene.getTerrain() == mTerrain.get()) {
    mScene.setTerrain(nullptr);
  }
  mTerrain.reset();
  mSim.reset();
}

} // namespace tarvik
