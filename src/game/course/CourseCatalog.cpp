/*
 * Reads the small text files that describe courses, writes them back, and looks things up in the
 * resulting list. loadCourseCatalog gathers and sorts the paths, reads each file under a size
 * limit and hands its bytes to parseCourseFile, which splits the text into a field map, checks the
 * field names and then fills a CourseInfo. Parse failures travel as error strings, which the
 * loader turns into warnings so that one bad file does not stop the rest. courseFileText goes the
 * other way and must change together with the parser.
 */
#include "game/course/CourseCatalog.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <system_error>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "base/Log.hpp"
#include "base/WholeFile.hpp"
#include "base/World.hpp"
#include "game/course/Checkpoint.hpp"

namespace tarvik {

namespace {

constexpr double kMaxLength = 100'000.0;          // metres
/// The generated valley loop's length along its centre line, metres.
constexpr double kValleyLength = 689.0;

// Carriage return counts as space, so a file with CRLF line ends parses like one with plain LF.
// The result is a view into `text` and must not outlive its storage.
std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Accepts the text only when the whole of it is one number: std::from_chars stops at the first
// foreign character, so "12m" leaves `end` short and is refused, as are spaces and a leading plus
// sign.
template <typename T> std::optional<T> parseNumber(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  if constexpr (std::is_floating_point_v<T>) {
    // std::from_chars reads "inf" and "nan" as numbers, and a NaN would slip through range checks
    // such as `value > limit`, since such comparisons with it are false.
    if (!std::isfinite(value)) {
      return std::nullopt;
    }
  }
  return value;
}

bool isCourseName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxCourseNameLength && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

std::optional<CourseStart> parseStart(std::string_view text) {
  std::array<float, 3> values{};
  size_t count = 0;
  // Trimming at every turn drops the gap before the next number, so a run of spaces and tabs
  // counts as one separator. "-7.5 -70 0" gives -7.5, -70 and 0 in three turns.
  while (!(text = trim(text)).empty()) {
    const size_t end = std::min(text.find_first_of(" \t"), text.size());
    if (count == values.size()) {
      return std::nullopt;
    }
    const auto value = parseNumber<float>(text.substr(0, end));
    if (!value) {
      return std::nullopt;
    }
    values[count++] = *value;
    text.remove_prefix(end);
  }
  // Only x and z are bounded by the map, edges included; the heading may be any finite number of
  // degrees.
  if (count != values.size() || std::abs(values[0]) > ovra::kWorldHalfExtent ||
      std::abs(values[1]) > ovra::kWorldHalfExtent) {
    return std::nullopt;
  }
  return CourseStart{.position = {values[0], values[1]}, .headingDegrees = values[2]};
}

std::string clockFieldsText(double seconds) {
  // Truncated to hundredths, the way the race clock shows a time.
  const auto hundredths = static_cast<uint64_t>(seconds * 100.0);
  // 72.759 s arrives as 7275 hundredths: 7275 / 6000 = 1 minute, 72 % 60 = 12 seconds and 75
  // hundredths, so "01:12:75".
  return fmt::format("{:02}:{:02}:{:02}", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
}

// Works on the path text alone, without touching the disk: "assets/textures/props.png" seen from
// "assets/courses" becomes "../textures/props.png".
std::string relativeText(const std::filesystem::path& path, const std::filesystem::path& folder) {
  return path.lexically_relative(folder).generic_string();
}

} // namespace

CourseInfo defaultCourse() {
  return CourseInfo{.name = "valley",
                    .title = "Valley Loop",
                    .order = 1,
                    .seed = std::nullopt,
                    .length = kValleyLength,
                    .files = CourseFiles{},
                    .authorTime = std::nullopt,
                    .file = {}};
}

std::optional<double> parseClockText(std::string_view text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') {
    return std::nullopt;
  }
  const auto field = [&](size_t at) -> std::optional<int> {
    if (text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9') {
      return std::nullopt;
    }
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
  };
  const auto minutes = field(0);
  const auto seconds = field(3);
  const auto hundredths = field(6);
  // Two digits already keep minutes and hundredths within 99, so seconds alone need a range check.
  if (!minutes || !seconds || !hundredths || *seconds >= 60) {
    return std::nullopt;
  }
  // 01:12:70 is 6000 + 1200 + 70 = 7270 hundredths, hence 72.7 s.
  return (*minutes * 6000 + *seconds * 100 + *hundredths) / 100.0;
}

std::expected<CourseInfo, std::string> parseCourseFile(std::string_view text, const std::filesystem::path& file) {
  std::map<std::string, std::string, std::less<>> fields;
  size_t lineNumber = 0;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = trim(text.substr(0, end));
    // The last line may lack its newline; then `end` is already the size of the text and skipping
    // one more would run past it.
    text.remove_prefix(std::min(end + 1, text.size()));
    ++lineNumber;
    if (line.empty() || line.front() == '#') {
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      return std::unexpected(fmt::format("line {} is not Name=value", lineNumber));
    }
    const std::string key(trim(line.substr(0, equals)));
    // The split is at the first '=', so a value may hold further ones. emplace leaves an existing
    // entry alone and reports it, which is how a repeated field is caught.
    if (!fields.emplace(key, std::string(trim(line.substr(equals + 1)))).second) {
      return std::unexpected(fmt::format("'{}' is given twice", key));
    }
  }

  static constexpr std::array<std::string_view, 9> kKnown{"Name",   "Title",   "Order", "Seed",      "Length",
                                                          "Heightmap", "PropMap", "Start", "AuthorTime"};
  // Unknown names are refused rather than ignored, so a misspelt optional field gives an error
  // instead of quietly leaving its default in place.
  for (const auto& [key, value] : fields) {
    if (std::ranges::find(kKnown, key) == kKnown.end()) {
      return std::unexpected(fmt::format("unknown field '{}'", key));
    }
  }
  // With these present, the `fields.at` calls below cannot throw.
  for (const std::string_view required : {"Name", "Title", "Heightmap", "PropMap", "Start"}) {
    if (!fields.contains(required)) {
      return std::unexpected(fmt::format("no {}", required));
    }
  }

  CourseInfo course;
  course.file = file;
  course.name = fields.at("Name");
  if (!isCourseName(course.name)) {
    return std::unexpected(fmt::format("Name '{}' is not a short name (up to {} letters, digits, '-' or '_')",
                                       course.name, kMaxCourseNameLength));
  }
  course.title = fields.at("Title");
  if (course.title.empty() || course.title.size() > kMaxCourseTitleLength) {
    return std::unexpected(fmt::format("Title must have 1 to {} characters", kMaxCourseTitleLength));
  }
  if (const auto it = fields.find("Order"); it != fields.end()) {
    const auto order = parseNumber<int>(it->second);
    // kUnordered stands for a missing Order, so a file may not give that number itself;
    // courseFileText would leave it out.
    if (!order || *order == kUnordered) {
      return std::unexpected(fmt::format("Order '{}' is not a whole number", it->second));
    }
    course.order = *order;
  }
  if (const auto it = fields.find("Seed"); it != fields.end()) {
    course.seed = parseNumber<uint64_t>(it->second);
    if (!course.seed) {
      return std::unexpected(fmt::format("Seed '{}' is not a whole number", it->second));
    }
  }
  if (const auto it = fields.find("Length"); it != fields.end()) {
    course.length = parseNumber<double>(it->second);
    if (!course.length || *course.length <= 0.0 || *course.length > kMaxLength) {
      return std::unexpected(fmt::format("Length '{}' is not a length in metres", it->second));
    }
  }
  const auto start = parseStart(fields.at("Start"));
  if (!start) {
    return std::unexpected(
        fmt::format("Start '{}' is not 'x z heading' on the map (|x| and |z| up to {} m)", fields.at("Start"),
                    ovra::kWorldHalfExtent));
  }
  course.files.start = *start;
  if (const auto it = fields.find("AuthorTime"); it != fields.end()) {
    course.authorTime = parseClockText(it->second);
    if (!course.authorTime || *course.authorTime <= 0.0) {
      return std::unexpected(fmt::format("AuthorTime '{}' is not a time MM:SS:CC", it->second));
    }
  }
  // Joining keeps an absolute map path as it is and puts the folder before a relative one;
  // normalising then folds the dots, so "assets/courses" with "../textures/props.png" becomes
  // "assets/textures/props.png".
  const std::filesystem::path folder = file.parent_path();
  for (const auto& [key, path] : {std::pair{"Heightmap", &course.files.heightmap}, {"PropMap", &course.files.propMap}}) {
    const std::string& value = fields.at(key);
    if (value.empty()) {
      return std::unexpected(fmt::format("{} is empty", key));
    }
    *path = (folder / value).lexically_normal();
    std::error_code error;
    // With an error code passed, a path that cannot be queried counts as not a file instead of
    // throwing.
    if (!std::filesystem::is_regular_file(*path, error)) {
      return std::unexpected(fmt::format("{} '{}' is not a file", key, path->string()));
    }
  }
  return course;
}

std::string courseFileText(const CourseInfo& course) {
  const std::filesystem::path folder = course.file.parent_path();
  std::string text = "# Tarvik Dash course\n";
  text += fmt::format("Name={}\nTitle={}\n", course.name, course.title);
  if (course.order != kUnordered) {
    text += fmt::format("Order={}\n", course.order);
  }
  if (course.seed) {
    text += fmt::format("Seed={}\n", *course.seed);
  }
  if (course.length) {
    text += fmt::format("Length={}\n", *course.length);
  }
  text += fmt::format("Heightmap={}\nPropMap={}\n", relativeText(course.files.heightmap, folder),
                      relativeText(course.files.propMap, folder));
  const CourseStart& start = course.files.start;
  text += fmt::format("Start={} {} {}\n", start.position.x, start.position.y, start.headingDegrees);
  if (course.authorTime) {
    text += fmt::format("AuthorTime={}\n", clockFieldsText(*course.authorTime));
  }
  return text;
}

std::vector<CourseInfo> loadCourseCatalog(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // A failed open or step ends the loop through `error`; paths gathered before it are still used.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == kCourseFileExtension) {
      files.push_back(it->path());
    }
  }
  if (error) {
    spdlog::warn("The courses folder '{}' cannot be read ({}).", folder.string(), error.message());
  }
  // Directory order is unspecified; sorting by path settles which of two files with the same
  // course name is kept.
  std::ranges::sort(files);

  std::vector<CourseInfo> courses;
  for (const std::filesystem::path& file : files) {
    const ovra::FileContents contents = ovra::readWholeFile(file, kMaxCourseFileBytes);
    if (contents.status != ovra::FileStatus::Ok) {
      spdlog::warn("Course file '{}' {}; it is left out.", file.string(), ovra::fileStatusText(contents.status));
      continue;
    }
    auto course = parseCourseFile(contents.bytes, file);
    if (!course) {
      spdlog::warn("Course file '{}' cannot be read: {}; it is left out.", file.string(), course.error());
      continue;
    }
    if (findCourse(courses, course->name) != nullptr) {
      spdlog::warn("Course file '{}' names a course '{}' that another file has; it is left out.", file.string(),
                   course->name);
      continue;
    }
    courses.push_back(std::move(*course));
  }
  // kUnordered is the largest int, so courses without an Order land last. Names are unique by now,
  // so comparing them settles every tie.
  std::ranges::stable_sort(courses, [](const CourseInfo& a, const CourseInfo& b) {
    return a.order != b.order ? a.order < b.order : a.name < b.name;
  });
  return courses;
}

// The pointer leads into the storage behind `courses` and is valid only while that storage stays
// in place.
const CourseInfo* findCourse(std::span<const CourseInfo> courses, std::string_view name) {
  const auto it = std::ranges::find(courses, name, &CourseInfo::name);
  return it != courses.end() ? &*it : nullptr;
}

double courseLength(const CourseInfo& course, const glm::vec3& spawn, std::span<const Checkpoint> checkpoints) {
  if (course.length) {
    return *course.length;
  }
  // Measured flat in x and z, ignoring climbs, and ending at the last checkpoint with no leg back
  // to the start. From (0, 0) through (3, 4) and (3, 10) it is 5 + 6 = 11; without checkpoints it
  // is 0.
  double length = 0.0;
  glm::vec2 from{spawn.x, spawn.z};
  for (const Checkpoint& checkpoint : checkpoints) {
    const glm::vec2 to{checkpoint.position.x, checkpoint.position.z};
    length += glm::distance(from, to);
    from = to;
  }
  return length;
}

} // namespace tarvik
