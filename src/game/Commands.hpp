#pragma once
// What the program does when asked from the command line instead of playing:
// work on the race simulation alone, with no window, no GPU and no sound.

#include <filesystem>

#include "game/course/CourseWorld.hpp"

namespace tarvik {

/// `--verify FILE`: replays the record in FILE on `course` and prints
/// "Verified: MM:SS:CC" (status 0), or why the record is not true: refused
/// for times that cannot be, or where its replay parts from it (status 1).
int verifyRecordFile(const std::filesystem::path& file, const CourseFiles& course = {});

/// `--autopilot-run FILE`: the built-in autopilot drives `course` in the
/// simulation and its run is written to FILE as a record (status 0), or
/// why not (status 1).
int writeAutopilotRun(const std::filesystem::path& file, const CourseFiles& course = {});

} // namespace tarvik
