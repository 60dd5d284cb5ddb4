// Every course the game ships can be won: the built-in autopilot drives each
// through all its checkpoints in the headless race simulation, in about the
// time its length allows, and its time is the author time the course file
// keeps (the generator measured it the same way, so it must come out the
// same to the hundredth).

#include <cmath>
#include <set>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include "game/course/CourseCatalog.hpp"
#include "game/course/CourseLayout.hpp"
#include "game/race/ClockText.hpp"
#include "game/car/VehiclePhysics.hpp"
#include "game/race/Autopilot.hpp"
#include "game/race/RaceSim.hpp"
#include "game/race/Records.hpp"

using namespace tarvik;

namespace {

const std::filesystem::path kCourses = std::filesystem::path(TARVIK_ASSETS_DIR) / "courses";
/// The autopilot averages about 9.5 m/s on the valley loop; a course that
/// takes it longer than at 5 m/s has it stuck somewhere on the way.
constexpr double kSlowestSpeed = 5.0;

TEST(ShippedCourses, AtLeastFiveWithTheValleyLoopFirstAsBefore) {
  const std::vector<CourseInfo> courses = loadCourseCatalog(kCourses);
  ASSERT_GE(courses.size(), 5u);
  const CourseInfo& valley = courses.front();
  EXPECT_EQ(valley.name, "valley");
  EXPECT_EQ(valley.length, 689.0);
  EXPECT_EQ(valley.files.heightmap, std::filesystem::path(TARVIK_ASSETS_DIR) / "textures/heightmap.png");
  EXPECT_EQ(valley.files.propMap, std::filesystem::path(TARVIK_ASSETS_DIR) / "textures/props.png");
  EXPECT_EQ(valley.files.start.position.x, ovra::kSpawnPoint.x);
  EXPECT_EQ(valley.files.start.position.y, ovra::kSpawnPoint.z);
  EXPECT_EQ(valley.files.start.headingDegrees, 0.0f);
}

class ShippedCourse : public testing::TestWithParam<std::string> {};

TEST_P(ShippedCourse, TheAutopilotFinishesItInItsAuthorTime) {
  const std::vector<CourseInfo> courses = loadCourseCatalog(kCourses);
  const CourseInfo* course = findCourse(courses, GetParam());
  ASSERT_NE(course, nullptr);
  ASSERT_TRUE(course->length.has_value());
  ASSERT_TRUE(course->authorTime.has_value());
  EXPECT_GE(*course->length, 450.0);
  EXPECT_LE(*course->length, 1550.0);

  const auto maps = readWorldMaps(course->files.heightmap, course->files.propMap);
  ASSERT_TRUE(maps.has_value()) << maps.error();
  const CourseLayout layout = layoutCourse(*maps, course->files.start);
  ASSERT_GE(layout.checkpoints.size(), 8u);
  const AutopilotRun run = autopilotRun(layout, static_cast<uint64_t>(*course->length / kSlowestSpeed * 60.0));
  ASSERT_TRUE(run.finish.has_value()) << course->name << ": stuck after " << run.collected << " of "
                                      << run.checkpoints << " checkpoints";
  EXPECT_EQ(clockText(run.finish->times.time), clockText(*course->authorTime));
  std::printf("%s: %.0f m, %zu checkpoints, autopilot %s\n", course->name.c_str(), *course->length,
              layout.checkpoints.size(), clockText(run.finish->times.time).c_str());
  if (course->name == "valley") {
    EXPECT_EQ(layout.checkpoints.size(), 12u);
    EXPECT_EQ(clockText(run.finish->times.time), "01:12:70");
  }
}

INSTANTIATE_TEST_SUITE_P(Generated, ShippedCourse,
                         testing::Values("valley", "meadow", "canyon", "ridge", "switchback"));

TEST(ShippedCourses, EachHasItsOwnMapsAndStartsTheCarWhereAndHowItSays) {
  const std::vector<CourseInfo> courses = loadCourseCatalog(kCourses);
  std::set<std::filesystem::path> heightmaps;
  std::set<uint32_t> fingerprints;
  std::set<float> headings;
  for (const CourseInfo& course : courses) {
    SCOPED_TRACE(course.name);
    heightmaps.insert(course.files.heightmap);
    headings.insert(course.files.start.headingDegrees);
    const auto maps = readWorldMaps(course.files.heightmap, course.files.propMap);
    ASSERT_TRUE(maps.has_value()) << maps.error();
    const CourseLayout layout = layoutCourse(*maps, course.files.start);
    fingerprints.insert(courseFingerprint(layout.checkpoints));

    // The car stands over the start, above the ground, facing the heading.
    const RaceSim sim(layout);
    glm::vec3 position(0.0f);
    glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
    sim.getCar().readChassisTransform(position, rotation);
    EXPECT_NEAR(position.x, course.files.start.position.x, 1e-3f);
    EXPECT_NEAR(position.z, course.files.start.position.y, 1e-3f);
    EXPECT_GT(position.y, layout.ground.heightAt(position.x, position.z) + 3.0f);
    const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    const float heading = glm::radians(course.files.start.headingDegrees);
    EXPECT_NEAR(forward.x, std::sin(heading), 1e-4f);
    EXPECT_NEAR(forward.z, std::cos(heading), 1e-4f);
  }
  EXPECT_GT(headings.size(), 1u);
  EXPECT_EQ(heightmaps.size(), courses.size());
  EXPECT_EQ(fingerprints.size(), courses.size());
}

} // namespace
