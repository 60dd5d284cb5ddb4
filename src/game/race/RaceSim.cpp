/*
 * Runs one car on one course in fixed steps, recording the input to a tape as it goes. Each step
 * rounds the input through the tape's format, drives the physics with it, then collects
 * checkpoints and updates the race. The world is owned here and is torn down and built anew on a
 * restart, while the course and the worker setting stay.
 */
#include "game/race/RaceSim.hpp"

#include <Jolt/Jolt.h>

#include <utility>

#include <glm/gtc/quaternion.hpp>

#include <Jolt/Physics/Body/BodyInterface.h>
#include <Jolt/Physics/PhysicsSystem.h>

#include "base/FixedStep.hpp"
#include "game/car/VehiclePhysics.hpp"
#include "physics/Physics.hpp"
#include "physics/TerrainPhysics.hpp"

namespace tarvik {

namespace {
// 1/60 s is 50'000'000 / 3 ns.
constexpr int64_t kNanosecondsPerThreeSteps = 50'000'000;
} // namespace

// Whole groups of three steps are converted exactly and only the remainder is rounded down, so the
// error never builds up: 4 steps give 50'000'000 + 16'666'666 ns.
int64_t stepNanoseconds(uint64_t steps) {
  return static_cast<int64_t>(steps / 3) * kNanosecondsPerThreeSteps +
         static_cast<int64_t>(steps % 3) * kNanosecondsPerThreeSteps / 3;
}

RaceSim::RaceSim(const CourseLayout& course, std::optional<unsigned> physicsWorkers)
    : mCourse(course), mPhysicsWorkers(physicsWorkers), mRace(course.checkpoints.size()) {
  buildWorld();
}

RaceSim::~RaceSim() { destroyWorld(); }

// The bodies go in in a fixed order (ground, trunks, car) into a new world:
// it then steps the same way every time it is built.
void RaceSim::buildWorld() {
  mPhysics = std::make_unique<ovra::Physics>(mPhysicsWorkers);
  mGround = std::make_unique<ovra::TerrainPhysics>(mPhysics.get());
  const GroundHeights& ground = mCourse.ground;
  if (!ground.pixels().empty()) {
    mGround->createBody(ground.pixels().data(), ground.width(), ground.height());
  }
  mTrunks = createTrunkBodies(*mPhysics, mCourse.trees);
  mPhysics->getPhysicsSystem().OptimizeBroadPhase();
  mCar = std::make_unique<VehiclePhysics>(mPhysics.get(), mCourse.spawn);
  // Built facing +Z; a course that starts another way turns it before the
  // first step (the valley's start is left untouched, as its records were made).
  if (mCourse.spawnHeading != 0.0f) {
    mCar->place(mCourse.spawn, glm::angleAxis(mCourse.spawnHeading, glm::vec3(0.0f, 1.0f, 0.0f)));
  }
}

void RaceSim::destroyWorld() {
  // The car and the trunks leave the world before it goes.
  mCar.reset();
  // The trunk ids mean something only within this physics world, so they are removed while it
  // still exists.
  if (mPhysics) {
    JPH::BodyInterface& bodies = mPhysics->getBodyInterface();
    for (const JPH::BodyID id : mTrunks) {
      if (!id.IsInvalid()) {
        bodies.RemoveBody(id);
        bodies.DestroyBody(id);
      }
    }
  }
  mTrunks.clear();
  mGround.reset();
  mPhysics.reset();
}

StepEvents RaceSim::step(const DriveInput& wanted) {
  // The car is driven by what the tape can hold, not by the raw input, so a replay feeds in the
  // same values. Input that rounds to zero does not start the clock either.
  const TapeInput taped = toTape(wanted);
  mInput = fromTape(taped);
  if (mInput != DriveInput{}) {
    startClock();
  }
  if (!mRace.isFinished()) {
    // A recovery is noted on the first step taped after it, and the exchange clears the flag so
    // that it is noted once. Nothing is taped after the finish.
    mTape.add(taped, std::exchange(mRecovered, false));
  }
  mCar->drive(mInput.steerAngle, mInput.wheelSpeed);
  mPhysics->update(ovra::kFixedStep);
  ++mSteps;

  StepEvents events;
  // Checkpoints count only while the clock runs; the physics has already moved on either way.
  if (mRace.getState() != RaceState::Running) {
    return events;
  }
  const uint64_t before = mCollected;
  mCollected = collectNext(mCourse.checkpoints, mCollected, mCar->chassisPosition());
  events.collected = mCollected != before;
  events.finish = mRace.update(getNow(), mCollected);
  return events;
}

void RaceSim::startClock() {
  if (!mRace.isStarted()) {
    mRace.start(getNow());
    mTape.markStart();
  }
}

void RaceSim::restart() {
  // Building a new world instead of moving the car back leaves no velocities or contacts from the
  // last run.
  destroyWorld();
  buildWorld();
  mCollected = 0;
  mSteps = 0;
  mRace.restart();
  mTape.clear();
  mRecovered = false;
  mInput = {};
}

void RaceSim::recover() {
  glm::vec3 position;
  glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
  // The current rotation is needed only as the fallback heading, when no next checkpoint gives
  // one.
  mCar->readChassisTransform(position, rotation);
  const CarPlacement placement = recoveryPlacement(mCourse.checkpoints, mCollected, mCourse.spawn, rotation);
  mCar->place(placement.position, placement.rotation);
  if (!mRace.isFinished()) {
    mRecovered = true;
  }
}

GhostFrame RaceSim::pose() const {
  GhostFrame frame;
  frame.time = mRace.clockAt(getNow());
  mCar->readChassisTransform(frame.parts[0].position, frame.parts[0].rotation);
  // Part 0 is the chassis, so wheel `i` goes to part `1 + i`.
  for (unsigned i = 0; i < kWheelCount; ++i) {
    mCar->readWheelTransform(i, frame.parts[1 + i].position, frame.parts[1 + i].rotation);
  }
  return frame;
}

} // namespace tarvik
