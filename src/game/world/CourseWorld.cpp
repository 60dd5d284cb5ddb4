/*
 * Builds a course in two stages. First makeCourse reads the files and computes all that needs no
 * GPU, reporting failure as a value; then the CourseWorld constructor moves those results into the
 * terrain and the scene's objects. The objects refer to the simulation, to the vehicle or to the
 * scene by reference or plain pointer, so the simulation is in place before them and the
 * destructor takes things down in the opposite order.
 */
#include "game/world/CourseWorld.hpp"

#include "base/Log.hpp"
#include "game/world/Exhaust.hpp"
#include "game/world/GhostCar.hpp"
#include "game/world/Vehicle.hpp"
#include "game/world/Checkpoints.hpp"
#include "game/course/CourseLayout.hpp"
#include "game/world/Trees.hpp"
#include "game/hud/Timer.hpp"
#include "game/race/RaceSim.hpp"
#include "scene/Scene.hpp"
#include "scene/ShadowMap.hpp"
#include "scene/Terrain.hpp"

using namespace ovra;

namespace tarvik {

namespace {

// Pipeline and geometry stay empty; Checkpoints and Exhaust, for instance, create their own.
GameObjectInfo objectInfo(const char* name) {
  return GameObjectInfo{.pipeline = {}, .geometry = {}, .name = name, .transform = {}};
}

} // namespace

std::expected<CourseMakings, std::string> makeCourse(const CourseFiles& files) {
  auto maps = loadWorldMaps(files.heightmap, files.propMap);
  if (!maps) {
    return std::unexpected(std::move(maps.error()));
  }
  CourseLayout layout = layoutCourse(*maps, files.start);
  auto sim = std::make_unique<RaceSim>(layout);
  // Last, as the terrain reads them after the simulation is built.
  auto surfaces = Terrain::readSurfaceFiles();
  if (!surfaces) {
    return std::unexpected(std::move(surfaces.error()));
  }
  // Only the scene's default sun can be assumed here, as there is no scene yet. The constructor
  // checks that it still holds before using the casters.
  const glm::vec3 sun = sunDirection(Scene::kDefaultSunAzimuth, Scene::kDefaultSunElevation);
  // Points into the maps' pixels, so the casters must be found before the maps are moved into the
  // result below.
  const auto* heights = static_cast<const uint16_t*>(maps->heightmap.pixels.get());
  const ShadowCasterMask casters =
      findShadowCasterPatches(heights, maps->heightmap.width, maps->heightmap.height, Terrain::kPatches, sun);
  return CourseMakings{.maps = std::move(*maps),
                       .layout = std::move(layout),
                       .sim = std::move(sim),
                       .surfaces = std::move(*surfaces),
                       .sunDirection = sun,
                       .sunCasters = casters};
}

namespace {
// The dereference at the end relies on fatal not returning.
CourseMakings makeCourseOrFatal(const CourseFiles& files) {
  auto makings = makeCourse(files);
  if (!makings) {
    fatal("{}", makings.error());
  }
  return std::move(*makings);
}
} // namespace

// The makings are complete before the other constructor runs, so an unreadable file ends the
// program before the scene is touched.
CourseWorld::CourseWorld(const CourseFiles& files, std::shared_ptr<rhi::VulkanContext> context, Scene& scene)
    : CourseWorld(makeCourseOrFatal(files), std::move(context), scene) {}

CourseWorld::CourseWorld(CourseMakings makings, std::shared_ptr<rhi::VulkanContext> context, Scene& scene)
    : mScene(scene), mSim(std::move(makings.sim)) {
  WorldMaps& maps = makings.maps;
  CourseLayout& layout = makings.layout;

  // The ground's body is the simulation's; the drawn terrain only draws.
  mTerrain = std::make_unique<Terrain>(context, scene.getDescriptor(), std::move(maps.heightmap),
                                       std::move(makings.surfaces));
  // An exact comparison is enough, as both sides come from the same function and equal angles give
  // equal vectors. If the sun has been moved, the precomputed casters do not fit it and are not
  // handed over.
  if (makings.sunDirection == glm::vec3(sunDirection(scene.getSunAzimuth(), scene.getSunElevation()))) {
    mTerrain->setShadowCasters(makings.sunDirection, makings.sunCasters);
  }
  scene.setTerrain(mTerrain.get());
  if (ShadowMap* shadowMap = scene.getShadowMap()) {
    shadowMap->createTerrainShadowPipeline(mTerrain->getDescriptor());
  }

  // The game objects, in the order the scene updates and draws them.
  mVehicle = scene.addObject<Vehicle>(objectInfo("Vehicle"), *mSim, context, scene.getDescriptor());
  // Takes the vehicle's pointer, so the vehicle must be added first.
  mExhaust = scene.addObject<Exhaust>(objectInfo("Exhaust"), mVehicle, context, scene.getDescriptor());
  mTrees = scene.addObject<Trees>(objectInfo("Trees"), std::move(layout.trees), context, scene.getDescriptor());
  // The providers capture the vehicle and scene pointers rather than this. They are valid because
  // the trees are removed before the vehicle and the scene outlives this world.
  mTrees->mViewFocusProvider = [car = mVehicle] { return car->getPosition(); };
  mTrees->mViewProjectionProvider = [scene = &scene] {
    const CameraUniform& camera = scene->getCameraUniform();
    return camera.projection * camera.view;
  };
  mTrees->mEyeProvider = [scene = &scene] { return glm::vec3(scene->getCameraUniform().position); };
  mTrees->mShadowFootprintProvider = [scene = &scene](const glm::mat4& lightViewProjection) {
    const ShadowMap* shadows = scene->getShadowMap();
    return shadows != nullptr ? shadows->footprintFor(lightViewProjection) : nullptr;
  };
  mCheckpoints = scene.addObject<Checkpoints>(objectInfo("Checkpoints"), *mSim, context, scene.getDescriptor());
  mTimer = scene.addObject<Timer>(objectInfo("Timer"), *mSim, context);
  // Owned here and not by the scene's list; it refers to the vehicle, so the destructor drops it
  // first.
  mGhostCar = std::make_unique<GhostCar>(context, scene.getDescriptor(), *mVehicle);
}

const GroundHeights& CourseWorld::getGround() const { return mSim->getCourse().ground; }

CourseWorld::~CourseWorld() {
  mGhostCar.reset();
  // The objects that read the simulation go before it.
  for (GameObject* object : std::initializer_list<GameObject*>{mTimer, mCheckpoints, mTrees, mExhaust, mVehicle}) {
    mScene.removeObject(object);
  }
  // Clears the scene's pointer before the terrain is freed, but only if it is still this world's
  // terrain.
  if (mScene.getTerrain() == mTerrain.get()) {
    mScene.setTerrain(nullptr);
  }
  mTerrain.reset();
  mSim.reset();
}

} // namespace tarvik
