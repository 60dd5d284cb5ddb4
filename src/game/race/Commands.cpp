/*
 * Carries out the command-line jobs on records and courses, printing the result and returning 0 or
 * 1 as a status. Verifying and writing a record both lay out the course from its maps first, then
 * tie the record to it through a fingerprint of the checkpoints. Listing goes through the
 * catalogue and reads only a summary of each record. Failures are reported where they occur, so
 * callers need only the status.
 */
#include "game/race/Commands.hpp"

#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "base/PlayerFolders.hpp"
#include "base/WholeFile.hpp"
#include "game/course/CourseLayout.hpp"
#include "game/race/Autopilot.hpp"
#include "game/race/ClockText.hpp"
#include "game/race/RaceSim.hpp"
#include "game/race/Records.hpp"
#include "game/race/Replay.hpp"

namespace tarvik {

namespace {

// Prints the reason itself when the maps cannot be read, so callers just return 1 on an empty
// result.
std::optional<CourseLayout> readCourse(const CourseFiles& course) {
  auto maps = readWorldMaps(course.heightmap, course.propMap);
  if (!maps) {
    fmt::print(stderr, "Cannot read the course's maps: {}\n", maps.error());
    return std::nullopt;
  }
  return layoutCourse(*maps, course.start);
}

} // namespace

int verifyRecordFile(const std::filesystem::path& file, const CourseFiles& course) {
  const ovra::FileContents contents = ovra::readWholeFile(file, kMaxRecordsBytes);
  if (contents.status != ovra::FileStatus::Ok) {
    fmt::print("Not verified: '{}' {}.\n", file.string(), ovra::fileStatusText(contents.status));
    return 1;
  }
  const auto record = parseRecord(contents.bytes);
  if (!record) {
    fmt::print("Not verified: '{}' is not a record ({}).\n", file.string(), record.error());
    return 1;
  }
  const auto layout = readCourse(course);
  if (!layout) {
    return 1;
  }
  // Checked before the replay, because a tape driven on other checkpoints says nothing about this
  // course.
  if (record->course != courseFingerprint(layout->checkpoints)) {
    fmt::print("Not verified: '{}' is a record of another course.\n", file.string());
    return 1;
  }
  // Only success or failure matters here; the ghost that the check returns is not used further.
  const auto ghost = verifyRecord(*layout, *record);
  if (!ghost) {
    fmt::print("Not verified: {}.\n", ghost.error());
    return 1;
  }
  fmt::print("Verified: {}\n", clockText(record->times.time));
  return 0;
}

int writeAutopilotRun(const std::filesystem::path& file, const CourseFiles& course) {
  const auto layout = readCourse(course);
  if (!layout) {
    return 1;
  }
  const AutopilotRun run = autopilotRun(*layout);
  const std::optional<RaceFinish>& finish = run.finish;
  // A run that gave up has no times to record, so no file is written.
  if (!finish) {
    fmt::print("The autopilot did not finish the course ({} of {} checkpoints).\n", run.collected, run.checkpoints);
    return 1;
  }
  // The record's ghost is left empty although the run gathered one; the tape is what holds the
  // drive.
  RaceRecord record{.course = courseFingerprint(layout->checkpoints),
                    .times = finish->times,
                    .tape = run.tape,
                    .ghost = {}};
  if (ovra::writeWholeFile(file, serialiseRecord(record)) != ovra::FileStatus::Ok) {
    fmt::print("'{}' cannot be written.\n", file.string());
    return 1;
  }
  fmt::print("Autopilot: {}\n", clockText(finish->times.time));
  return 0;
}

namespace {

} // namespace

int listCourses(std::span<const CourseInfo> courses, const std::filesystem::path& recordsFolder) {
  if (courses.empty()) {
    fmt::print("No courses in '{}'.\n", kCoursesFolder);
    return 1;
  }
  for (const CourseInfo& course : courses) {
    const auto maps = readWorldMaps(course.files.heightmap, course.files.propMap);
    // One unreadable course gets a line of its own and the listing goes on, with the status still
    // 0.
    if (!maps) {
      fmt::print("{:<12} (its maps cannot be read: {})\n", course.name, maps.error());
      continue;
    }
    const CourseLayout layout = layoutCourse(*maps, course.files.start);
    // Read only, and not replayed: a listing does not prove records.
    auto best = readRecordSummary(ovra::PlayerFolders::file(recordsFolder, courseRecordsFileName(course.name)));
    // A record under this name but with a different fingerprint belongs to another set of
    // checkpoints, so its time is dropped and the course shows as having none.
    if (best && best->course != courseFingerprint(layout.checkpoints)) {
      best.reset();
    }
    // The length is formatted with its unit first, so that number and unit are right-aligned
    // together.
    fmt::print("{:<12} {:>6}  {:>2} checkpoints  best {}{}  {}\n", course.name,
               fmt::format("{} m", std::lround(courseLength(course, layout.spawn, layout.checkpoints))),
               layout.checkpoints.size(), best ? clockText(best->time) : "--:--:--",
               best && best->medal != Medal::None ? fmt::format(" {}", medalName(best->medal)) : "", course.title);
  }
  return 0;
}

std::string unknownCourseText(std::string_view name, std::span<const CourseInfo> courses) {
  std::string names;
  for (const CourseInfo& course : courses) {
    // The separator goes before each name but the first, so two courses a and b read "a, b".
    names += names.empty() ? course.name : ", " + course.name;
  }
  return fmt::format("No course called '{}'. The courses: {}.", name, names.empty() ? "none" : names);
}

} // namespace tarvik
