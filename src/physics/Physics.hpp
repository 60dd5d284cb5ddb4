#pragma once
// The rigid-body world of the game: one Jolt physics system with its per-step
// scratch memory, its worker threads and its collision layers (physics/Layers.hpp).
// Objects that own bodies reach the world through getBodyInterface.

#include <Jolt/Jolt.h>

#include <memory>
#include <optional>

JPH_NAMESPACE_BEGIN
class BodyInterface;
class PhysicsSystem;
JPH_NAMESPACE_END

namespace ovra {

/// Worker threads for the job system: all hardware threads but the calling
/// one, which joins in while it waits for a step. A machine that reports no
/// thread count (0) is treated as having one thread, so the step then runs on
/// the calling thread alone instead of asking for an unsigned underflow.
unsigned workerThreadCount(unsigned hardwareThreads);

/// Owner of the physics world. Construct, step and destroy it on the main
/// thread; several worlds may exist at once or one after another (Jolt's
/// process-wide set-up lives as long as the last of them).
class Physics {
public:
  /// `workers` threads step the world beside the calling one; none given:
  /// workerThreadCount of the machine's. A world stepped beside the game (a
  /// proof) takes none, so it never competes with the game's own.
  explicit Physics(std::optional<unsigned> workers = std::nullopt);
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  /// One simulation step of dt seconds with one collision step.
  void update(float dt);

  /// The locking body interface: create, add, remove and read bodies.
  JPH::BodyInterface& getBodyInterface();
  /// The system itself, for constraints and queries.
  JPH::PhysicsSystem& getPhysicsSystem();

private:
  struct State;
  std::unique_ptr<State> mState;
};

} // namespace ovra
