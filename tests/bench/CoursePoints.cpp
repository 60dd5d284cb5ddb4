// Prints the course as the game reads it from the prop map: one "x z" line
// (world metres) per checkpoint, in the order they must be collected, placed
// on the ground as the game places them. The scripted demo drive steers
// towards these.
//
// Usage: course-points ASSETS_DIR [COURSE]   (the first course by default)

#include <cstdio>
#include <span>
#include <string>

#include "game/course/Checkpoint.hpp"
#include "game/course/CourseCatalog.hpp"
#include "game/course/GroundHeights.hpp"
#include "image/TextureFile.hpp"

using namespace tarvik;

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: course-points ASSETS_DIR [COURSE]\n");
    return 2;
  }
  const std::string assets = argv[1];
  const std::vector<CourseInfo> courses = loadCourseCatalog(assets + "/courses");
  CourseFiles files{.heightmap = assets + "/textures/heightmap.png", .propMap = assets + "/textures/props.png"};
  if (argc == 3) {
    const CourseInfo* course = findCourse(courses, argv[2]);
    if (course == nullptr) {
      std::fprintf(stderr, "course-points: no course called '%s'\n", argv[2]);
      return 2;
    }
    files = course->files;
  }
  auto props = ovra::TextureFile::read(files.propMap, 3, 8);
  auto ground = GroundHeights::load(files.heightmap);
  if (!props || !ground) {
    std::fprintf(stderr, "course-points: cannot read the prop map or the heightmap under %s\n", assets.c_str());
    return 1;
  }
  const std::span<const uint8_t> rgb(static_cast<const uint8_t*>(props->pixels.get()), props->byteSize());
  std::vector<Checkpoint> checkpoints = findCheckpoints(rgb, props->width, props->height);
  placeOnGround(checkpoints, *ground);
  for (const Checkpoint& checkpoint : checkpoints) {
    std::printf("%.3f %.3f %.3f\n", checkpoint.position.x, checkpoint.position.y, checkpoint.position.z);
  }
  return checkpoints.empty() ? 1 : 0;
}
