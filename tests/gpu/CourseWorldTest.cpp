// The course's world is built and destroyed as a unit: building it three
// times over in one scene leaves nothing behind, in the scene or in the
// memory allocator, and the validation layer says nothing.

#include <vk_mem_alloc.h>

#include <gtest/gtest.h>

#include "game/world/CourseWorld.hpp"
#include "game/race/RaceSim.hpp"
#include "rhi/Device.hpp"
#include "rhi/VulkanContext.hpp"
#include "scene/Scene.hpp"
#include "support/GpuTest.hpp"

namespace tarvik {
namespace {

struct AllocatorTotals {
  uint32_t allocations = 0;
  VkDeviceSize bytes = 0;
  bool operator==(const AllocatorTotals&) const = default;
};

AllocatorTotals allocatorTotals(const ovra::rhi::Device& device) {
  VmaTotalStatistics statistics{};
  vmaCalculateStatistics(device.getAllocator(), &statistics);
  return {statistics.total.statistics.allocationCount, statistics.total.statistics.allocationBytes};
}

class CourseWorldTest : public ovra::test::GpuTest {};

TEST_F(CourseWorldTest, RebuiltThreeTimesLeavesNothingBehind) {
  ovra::Scene scene(sEnvironment->context);
  const AllocatorTotals empty = allocatorTotals(*device());
  for (int build = 0; build < 3; ++build) {
    {
      CourseWorld world(CourseFiles{}, sEnvironment->context, scene);
      EXPECT_EQ(scene.getTerrain(), &world.getTerrain());
      EXPECT_EQ(scene.getObjects().size(), 5u);
      EXPECT_GT(world.getSim().getCheckpointCount(), 0u);
      // The race runs in it.
      world.getSim().startClock();
      for (int step = 0; step < 30; ++step) {
        world.getSim().step({0.0f, kFullSpin});
      }
      EXPECT_GT(world.getSim().getRace().getElapsedSeconds(), 0.0);
      EXPECT_NE(allocatorTotals(*device()), empty);
      device()->waitIdle();
    }
    EXPECT_EQ(scene.getTerrain(), nullptr);
    EXPECT_TRUE(scene.getObjects().empty());
    EXPECT_EQ(allocatorTotals(*device()), empty) << "after build " << build + 1;
  }
}

} // namespace
} // namespace tarvik
