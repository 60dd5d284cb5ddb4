#pragma once
// What the program does when asked from the command line instead of playing:
// work on the race simulation alone, with no window, no GPU and no sound.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "game/course/CourseCatalog.hpp"

namespace tarvik {

/// `--verify FILE`: replays the record in FILE on `course` and prints
/// "Verified: MM:SS:CC" (status 0), or why the record is not true: refused
/// for times that cannot be, or where its replay parts from it (status 1).
int verifyRecordFile(const std::filesystem::path& file, const CourseFiles& course = {});

/// `--autopilot-run FILE`: the built-in autopilot drives `course` in the
/// simulation and its run is written to FILE as a record (status 0), or
/// why not (status 1).
int writeAutopilotRun(const std::filesystem::path& file, const CourseFiles& course = {});

/// `--list-courses`: one line per course, its short name first, then its
/// length, checkpoints and best time (from the records file that holds the
/// course's record, "--:--:--" when none does), then its title. Status 0, or
/// 1 when there is no course at all.
int listCourses(std::span<const CourseInfo> courses, const std::filesystem::path& recordsFolder = ".");

/// What `--course NAME` says for a name no course has: the names there are.
std::string unknownCourseText(std::string_view name, std::span<const CourseInfo> courses);

} // namespace tarvik
