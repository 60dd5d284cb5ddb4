#pragma once
// The courses the game knows: one small text file each ("<name>.course" in
// assets/courses/), `Name=value` lines, beside or pointing at the course's
// two maps. The generator writes one per course it makes; a player may add
// their own with their own maps. A file that cannot be read is left out with
// a warning naming it; the others stay.
//
//   Name=valley                      short name, letters, digits, '-' and '_' (the command line's)
//   Title=Valley Loop                shown to the player
//   Order=1                          optional: lower first; files without come last, by name
//   Seed=20903                       optional: the generator's seed
//   Length=689                       optional: metres along the course; else measured along the checkpoints
//   Heightmap=../textures/heightmap.png   relative to the course file's folder
//   PropMap=../textures/props.png
//   Start=-7.5 -70 0                 x z (metres) and heading (degrees, 0 faces +Z, 90 faces +X)
//   AuthorTime=01:12:70              optional: the built-in autopilot's time, MM:SS:CC
//
// Blank lines and lines starting with '#' are comments.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/course/WorldMaps.hpp"

namespace tarvik {

struct Checkpoint;

inline constexpr const char* kCoursesFolder = "assets/courses";
inline constexpr const char* kCourseFileExtension = ".course";
inline constexpr std::size_t kMaxCourseFileBytes = 64u << 10;
inline constexpr std::size_t kMaxCourseNameLength = 32;
inline constexpr std::size_t kMaxCourseTitleLength = 64;
inline constexpr int kUnordered = std::numeric_limits<int>::max();

struct CourseInfo {
  std::string name;  ///< short, no spaces
  std::string title;
  int order = kUnordered;
  std::optional<uint64_t> seed;
  std::optional<double> length;     ///< metres, as the file says
  CourseFiles files;                ///< maps' paths as the game opens them, and the start
  std::optional<double> authorTime; ///< seconds, truncated to hundredths as the file keeps it
  std::filesystem::path file;       ///< the course file it came from
};

/// The course the game opens when none is asked for: the generated valley
/// loop, also when its course file is missing.
CourseInfo defaultCourse();

/// Reads the text of the course file at `file` (which the maps' paths are
/// relative to). The error says what is wrong: a missing or repeated field,
/// a bad number, a map file that does not exist.
std::expected<CourseInfo, std::string> parseCourseFile(std::string_view text, const std::filesystem::path& file);

/// The text of a course file for `course`; the maps' paths are written
/// relative to the folder of `course.file`. Parsing it gives `course` back.
std::string courseFileText(const CourseInfo& course);

/// "MM:SS:CC" (as the race clock shows it) in seconds; nothing for anything else.
std::optional<double> parseClockText(std::string_view text);

/// Every readable course file in `folder`, sorted by their order, then by
/// name. Each file left out, and a folder that cannot be listed, gets a
/// warning; a name already taken by an earlier file is left out too.
std::vector<CourseInfo> loadCourseCatalog(const std::filesystem::path& folder = kCoursesFolder);

/// The course called `name`, or nothing.
const CourseInfo* findCourse(std::span<const CourseInfo> courses, std::string_view name);

/// The course's length in metres: the file's, or else the path from the
/// start through the checkpoints in order.
double courseLength(const CourseInfo& course, const glm::vec3& spawn, std::span<const Checkpoint> checkpoints);

} // namespace tarvik
