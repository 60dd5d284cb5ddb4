// course-files ASSETS_DIR: writes a course file (assets/courses/<name>.course)
// for every generated course whose maps the asset generator has written into
// ASSETS_DIR, with its author time: the game's own autopilot driving the
// game's own headless race simulation on the maps as the game reads them.
// It links the game's library, so the time is the one the game would get.
// A course the autopilot cannot finish fails the build.

#include "Course.hpp"

#include "base/WholeFile.hpp"
#include "game/course/CourseCatalog.hpp"
#include "game/course/CourseLayout.hpp"
#include "game/course/WorldMaps.hpp"
#include "game/race/Autopilot.hpp"
#include "game/race/ClockText.hpp"

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>

namespace {

int writeCourseFile(const std::filesystem::path& assets, const assetgen::CourseSpec& spec, int order) {
  const assetgen::Course course = assetgen::buildCourse(spec);
  tarvik::CourseInfo info{
      .name = spec.name,
      .title = spec.title,
      .order = order,
      .seed = spec.seed,
      .length = std::round(course.length),
      .files = {.heightmap = assets / spec.heightmapPath,
                .propMap = assets / spec.propMapPath,
                .start = {.position = course.start, .headingDegrees = course.heading}},
      .authorTime = std::nullopt,
      .file = assets / "courses" / (spec.name + tarvik::kCourseFileExtension)};
  // The course as the game will read it back from its file.
  const auto parsed = tarvik::parseCourseFile(tarvik::courseFileText(info), info.file);
  if (!parsed) {
    std::fprintf(stderr, "course-files: %s: %s\n", spec.name.c_str(), parsed.error().c_str());
    return 1;
  }
  const auto maps = tarvik::readWorldMaps(parsed->files.heightmap, parsed->files.propMap);
  if (!maps) {
    std::fprintf(stderr, "course-files: %s: %s\n", spec.name.c_str(), maps.error().c_str());
    return 1;
  }
  const tarvik::CourseLayout layout = tarvik::layoutCourse(*maps, parsed->files.start);
  const tarvik::AutopilotRun run = tarvik::autopilotRun(layout);
  if (!run.finish) {
    std::fprintf(stderr, "course-files: the autopilot does not finish %s (%llu of %llu checkpoints)\n",
                 spec.name.c_str(), static_cast<unsigned long long>(run.collected),
                 static_cast<unsigned long long>(run.checkpoints));
    return 1;
  }
  info.authorTime = run.finish->times.time;
  std::error_code error;
  std::filesystem::create_directories(info.file.parent_path(), error);
  if (ovra::writeWholeFile(info.file, tarvik::courseFileText(info)) != ovra::FileStatus::Ok) {
    std::fprintf(stderr, "course-files: cannot write %s\n", info.file.string().c_str());
    return 1;
  }
  std::printf("%s: %.0f m, %zu checkpoints, author time %s\n", spec.name.c_str(), *info.length,
              layout.checkpoints.size(), tarvik::clockText(run.finish->times.time).c_str());
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s ASSETS_DIR\n", argc > 0 ? argv[0] : "course-files");
    return 2;
  }
  try {
    int order = 1;
    for (const assetgen::CourseSpec& spec : assetgen::courseSpecs()) {
      if (const int status = writeCourseFile(argv[1], spec, order++); status != 0) {
        return status;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "course-files: %s\n", e.what());
    return 1;
  }
  return 0;
}
