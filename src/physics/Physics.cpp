#include "physics/Physics.hpp"

#include <mutex>

#include <Jolt/Core/Factory.h>
#include <Jolt/Core/JobSystemThreadPool.h>
#include <Jolt/Core/TempAllocator.h>
#include <Jolt/Physics/PhysicsSystem.h>
#include <Jolt/RegisterTypes.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <thread>

#include <spdlog/spdlog.h>

#include "physics/Layers.hpp"

namespace ovra {
namespace {

constexpr std::size_t kTempAllocatorSize = 10 * 1024 * 1024; // scratch memory per step
constexpr JPH::uint kMaxJobs = 2048;
constexpr JPH::uint kMaxBarriers = 8;
constexpr JPH::uint kMaxBodies = 65536;
constexpr JPH::uint kBodyMutexCount = 0; // Jolt picks
constexpr JPH::uint kMaxBodyPairs = 65536;
constexpr JPH::uint kMaxContactConstraints = 10240;
constexpr int kCollisionSteps = 1;
constexpr std::size_t kTraceBufferSize = 1024;

[[gnu::format(printf, 1, 2)]] void traceToLog(const char* format, ...) {
  char buffer[kTraceBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  spdlog::trace("Jolt: {}", buffer);
}

// Jolt's allocator hooks, trace hook, factory and type registry are process
// wide. The first living world sets them up and the last one tears them down,
// so a world destroyed while another still runs cannot pull the registry from
// under it, and a later world starts from a fresh set-up. A world may be
// built on a worker thread (a race simulated beside the game's), so the count
// is kept under a lock.
std::mutex gJoltLock;
int gLiveWorlds = 0;

void acquireJolt() {
  const std::scoped_lock lock(gJoltLock);
  if (gLiveWorlds++ > 0) {
    return;
  }
  JPH::RegisterDefaultAllocator();
  JPH::Trace = traceToLog;
  JPH::Factory::sInstance = new JPH::Factory();
  JPH::RegisterTypes();
}

void releaseJolt() {
  const std::scoped_lock lock(gJoltLock);
  if (--gLiveWorlds > 0) {
    return;
  }
  JPH::UnregisterTypes();
  delete JPH::Factory::sInstance;
  JPH::Factory::sInstance = nullptr;
}

} // namespace

unsigned workerThreadCount(unsigned hardwareThreads) { return hardwareThreads > 1 ? hardwareThreads - 1 : 0; }

// Members are built top to bottom and torn down bottom to top: the system goes
// before the job system joins its threads, and the scratch block goes last.
struct alignas(64) Physics::State {
  explicit State(unsigned workers) : jobSystem(kMaxJobs, kMaxBarriers, static_cast<int>(workers)) {
    physicsSystem.Init(kMaxBodies, kBodyMutexCount, kMaxBodyPairs, kMaxContactConstraints, broadPhaseLayers,
                       objectVsBroadPhase, objectPairs);
  }

  JPH::TempAllocatorImpl tempAllocator{kTempAllocatorSize};
  JPH::JobSystemThreadPool jobSystem;
  BroadPhaseLayerInterfaceImpl broadPhaseLayers;
  ObjectVsBroadPhaseLayerFilterImpl objectVsBroadPhase;
  ObjectLayerPairFilterImpl objectPairs;
  JPH::PhysicsSystem physicsSystem;
};

Physics::Physics(std::optional<unsigned> workers) {
  acquireJolt();
  mState = std::make_unique<State>(workers.value_or(workerThreadCount(std::thread::hardware_concurrency())));
  mState->physicsSystem.OptimizeBroadPhase();
}

Physics::~Physics() {
  mState.reset();
  releaseJolt();
}

void Physics::update(float dt) {
  // Too many contacts or body pairs only drop collisions for this step; the
  // step itself completes, so the error flags are not acted on.
  static_cast<void>(mState->physicsSystem.Update(dt, kCollisionSteps, &mState->tempAllocator, &mState->jobSystem));
}

JPH::BodyInterface& Physics::getBodyInterface() { return mState->physicsSystem.GetBodyInterface(); }

JPH::PhysicsSystem& Physics::getPhysicsSystem() { return mState->physicsSystem; }

} // namespace ovra
