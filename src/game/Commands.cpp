/*
 * Runs the race simulation from the command line, either to check a record file or to produce one
 * with the autopilot. Both commands first turn the course's two maps into a layout, then drive on
 * it, and report success as 0 and failure as 1.
 */
#include "game/Commands.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "base/WholeFile.hpp"
#include "game/course/CourseLayout.hpp"
#include "game/hud/Timer.hpp"
#include "game/race/Autopilot.hpp"
#include "game/race/RaceSim.hpp"
#include "game/race/Records.hpp"
#include "game/race/Replay.hpp"

namespace tarvik {

namespace {

// Prints its own failure to stderr, so a caller that gets nullopt returns 1 without another
// message.
std::optional<CourseLayout> readCourse(const CourseFiles& course) {
  auto maps = readWorldMaps(course.heightmap, course.propMap);
  if (!maps) {
    fmt::print(stderr, "Cannot read the course's maps: {}\n", maps.error());
    return std::nullopt;
  }
  return layoutCourse(*maps);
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
  // Compared before the replay, so that a record driven elsewhere is named as such instead of
  // failing as a wrong run.
  if (record->course != courseFingerprint(layout->checkpoints)) {
    fmt::print("Not verified: '{}' is a record of another course.\n", file.string());
    return 1;
  }
  const auto ghost = verifyRecord(*layout, *record);
  if (!ghost) {
    fmt::print("Not verified: {}.\n", ghost.error());
    return 1;
  }
  // The time printed is the one stored in the record, reached only once verifyRecord has accepted
  // it.
  fmt::print("Verified: {}\n", clockText(record->times.time));
  return 0;
}

int writeAutopilotRun(const std::filesystem::path& file, const CourseFiles& course) {
  const auto layout = readCourse(course);
  if (!layout) {
    return 1;
  }
  const auto run = driveWithAutopilot(*layout);
  if (!run) {
    fmt::print("The autopilot did not finish the course.\n");
    return 1;
  }
  // The fingerprint is what verifyRecordFile later matches against its own layout; the ghost stays
  // empty, and the run is carried by its times and tape.
  RaceRecord record{.course = courseFingerprint(layout->checkpoints),
                    .times = run->times,
                    .tape = run->tape,
                    .ghost = {}};
  if (ovra::writeWholeFile(file, serialiseRecord(record)) != ovra::FileStatus::Ok) {
    fmt::print("'{}' cannot be written.\n", file.string());
    return 1;
  }
  fmt::print("Autopilot: {}\n", clockText(run->times.time));
  return 0;
}

} // namespace tarvik
