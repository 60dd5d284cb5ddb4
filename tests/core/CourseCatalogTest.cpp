// The course files: what a readable one gives, that every kind of broken one
// is left out with a warning naming it while the others stay, and the order
// the courses are listed in.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/course/CourseCatalog.hpp"
#include "support/LogCapture.hpp"
#include "support/TempDir.hpp"

using namespace tarvik;

namespace {

/// A course folder with two maps (their bytes do not matter here: only the
/// game reads them) and course files written into it.
struct CourseFolder {
  // The course files and both maps live under this folder, so the fixture has to stay in scope for
  // as long as a test parses or loads from it.
  ovra::test::TempDir dir;
  // The two maps must exist as files before a course is parsed, because a course whose map is
  // missing or is a folder is rejected with "is not a file".
  CourseFolder() {
    std::filesystem::create_directories(dir.path() / "own");
    dir.write("own/heightmap.png", "h");
    dir.write("own/props.png", "p");
  }
  // Takes the file name without its extension. The shared constant is appended, so the catalogue
  // sees the result as a course file; "notes.txt" below is written directly to avoid that.
  std::filesystem::path add(const std::string& name, const std::string& text) const {
    return dir.write(name + kCourseFileExtension, text);
  }
};

std::string courseText(const std::string& name, const std::string& extra = "") {
  return "# a course\n"
         "Name=" + name + "\n"
         "Title=My Own Course\n"
         "Heightmap=own/heightmap.png\n"
         "PropMap=own/props.png\n"
         "Start=10.5 -20 90\n" + extra;
}

// Parses a full course, checks each field, then takes it through the writer and the parser again.
// The last part covers a course with no optional fields.
TEST(CourseCatalog, ReadsEveryFieldAndWritesThemBack) {
  const CourseFolder folder;
  // The blank line and the trailing spaces at the end must be skipped, not reported as a line
  // without "=". The time 02:03:45 is 2 * 60 + 3 + 0.45 = 123.45 seconds.
  const std::string text = courseText("own", "Order=3\nSeed=77\nLength=1234.5\nAuthorTime=02:03:45\n\n  ");
  // No such file is written: the parser works on the text, and the path tells it which folder the
  // relative map names start from.
  const auto course = parseCourseFile(text, folder.dir.path() / "own.course");
  ASSERT_TRUE(course.has_value()) << course.error();
  EXPECT_EQ(course->name, "own");
  EXPECT_EQ(course->title, "My Own Course");
  EXPECT_EQ(course->order, 3);
  EXPECT_EQ(course->seed, 77u);
  EXPECT_EQ(course->length, 1234.5);
  ASSERT_TRUE(course->authorTime.has_value());
  EXPECT_DOUBLE_EQ(*course->authorTime, 123.45);
  EXPECT_EQ(course->files.heightmap, folder.dir.path() / "own/heightmap.png");
  EXPECT_EQ(course->files.propMap, folder.dir.path() / "own/props.png");
  EXPECT_EQ(course->files.start.position.x, 10.5f);
  EXPECT_EQ(course->files.start.position.y, -20.0f);
  EXPECT_EQ(course->files.start.headingDegrees, 90.0f);

  // The written text is compared with the text of a second pass and not with the input, whose
  // comment and blank lines are no part of the fields. Passing the same file path lets the maps be
  // found again.
  const auto again = parseCourseFile(courseFileText(*course), course->file);
  ASSERT_TRUE(again.has_value()) << again.error() << "\n" << courseFileText(*course);
  EXPECT_EQ(courseFileText(*again), courseFileText(*course));
  EXPECT_EQ(again->authorTime, course->authorTime);

  // The optional fields may be left out.
  const auto bare = parseCourseFile(courseText("bare"), folder.dir.path() / "bare.course");
  ASSERT_TRUE(bare.has_value()) << bare.error();
  EXPECT_EQ(bare->order, kUnordered);
  EXPECT_FALSE(bare->seed || bare->length || bare->authorTime);
}

// Each broken text is checked twice: parsed alone for its reason, then loaded from the folder
// beside a good file to show that it costs only itself.
TEST(CourseCatalog, BrokenFilesAreLeftOutWithAWarningNamingThemAndTheOthersStay) {
  struct Case {
    const char* file;
    std::string text;
    // A part of the expected error text, not the whole message.
    const char* why;
  };
  // The valid names differ from case to case, so a file accepted by mistake would show up as an
  // extra course and not pass as a duplicate. The binary text is built with an explicit length of
  // 10 because a plain C string would end at its first zero byte. An empty file fails on the first
  // required field, the name.
  const std::vector<Case> cases{
      {"no-name", "Title=T\nHeightmap=own/heightmap.png\nPropMap=own/props.png\nStart=0 0 0\n", "no Name"},
      {"no-start", "Name=a\nTitle=T\nHeightmap=own/heightmap.png\nPropMap=own/props.png\n", "no Start"},
      {"no-maps", "Name=b\nTitle=T\nStart=0 0 0\n", "no Heightmap"},
      {"missing-map", "Name=c\nTitle=T\nHeightmap=own/nothing.png\nPropMap=own/props.png\nStart=0 0 0\n",
       "is not a file"},
      {"map-is-folder", "Name=d\nTitle=T\nHeightmap=own\nPropMap=own/props.png\nStart=0 0 0\n", "is not a file"},
      {"bad-length", courseText("e", "Length=12x\n"), "Length '12x'"},
      {"negative-length", courseText("f", "Length=-5\n"), "Length '-5'"},
      {"bad-seed", courseText("g", "Seed=-1\n"), "Seed '-1'"},
      {"bad-order", courseText("h", "Order=first\n"), "Order 'first'"},
      {"bad-time", courseText("i", "AuthorTime=1:12:70\n"), "AuthorTime '1:12:70'"},
      {"bad-seconds", courseText("j", "AuthorTime=01:72:70\n"), "AuthorTime '01:72:70'"},
      {"zero-time", courseText("k", "AuthorTime=00:00:00\n"), "AuthorTime '00:00:00'"},
      {"short-start", "Name=l\nTitle=T\nHeightmap=own/heightmap.png\nPropMap=own/props.png\nStart=1 2\n", "Start '1 2'"},
      {"long-start", "Name=m\nTitle=T\nHeightmap=own/heightmap.png\nPropMap=own/props.png\nStart=1 2 3 4\n",
       "Start '1 2 3 4'"},
      {"off-map", "Name=n\nTitle=T\nHeightmap=own/heightmap.png\nPropMap=own/props.png\nStart=400 0 0\n",
       "Start '400 0 0'"},
      {"nan-start", "Name=o\nTitle=T\nHeightmap=own/heightmap.png\nPropMap=own/props.png\nStart=nan 0 0\n",
       "Start 'nan 0 0'"},
      {"space-in-name", courseText("two words"), "is not a short name"},
      {"empty-title", "Name=p\nTitle=\nHeightmap=own/heightmap.png\nPropMap=own/props.png\nStart=0 0 0\n", "Title"},
      {"twice", courseText("q", "Name=q\n"), "'Name' is given twice"},
      {"unknown-field", courseText("r", "Lenght=600\n"), "unknown field 'Lenght'"},
      {"not-name-value", courseText("s", "just words\n"), "line 7 is not Name=value"},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "not Name=value"},
      {"empty", "", "no Name"},
  };
  const CourseFolder folder;
  folder.add("good", courseText("good"));
  for (const Case& c : cases) {
    folder.add(c.file, c.text);
    SCOPED_TRACE(c.file);
    const auto parsed = parseCourseFile(c.text, folder.dir.path() / (std::string(c.file) + kCourseFileExtension));
    ASSERT_FALSE(parsed.has_value());
    EXPECT_NE(parsed.error().find(c.why), std::string::npos) << parsed.error();
  }
  // Not a course file at all: ignored without a word.
  folder.dir.write("notes.txt", "Name=x\n");

  // Capturing starts after the parse loop, so the counts below cover the catalogue load alone.
  const ovra::test::LogCapture log;
  const std::vector<CourseInfo> courses = loadCourseCatalog(folder.dir.path());
  ASSERT_EQ(courses.size(), 1u);
  EXPECT_EQ(courses[0].name, "good");
  // One warning for each broken file also means none for "good" and none for "notes.txt".
  EXPECT_EQ(log.count(spdlog::level::warn), cases.size());
  for (const Case& c : cases) {
    const std::string file = (folder.dir.path() / (std::string(c.file) + kCourseFileExtension)).string();
    // The quotes around the full path make the match exact, so a warning counts for one file only.
    EXPECT_EQ(std::ranges::count_if(log.lines(),
                                    [&](const auto& line) {
                                      return line.level == spdlog::level::warn &&
                                             line.text.find("'" + file + "'") != std::string::npos &&
                                             line.text.find("left out") != std::string::npos;
                                    }),
              1)
        << c.file;
  }
}

// The files are named so that file order and list order disagree: "zeta" is in a-later and "alpha"
// in b-later, yet alpha is listed first. Courses without an Order come after the numbered ones.
TEST(CourseCatalog, ListsByOrderThenNameAndKeepsTheFirstOfTwoNames) {
  const CourseFolder folder;
  folder.add("a-later", courseText("zeta"));
  folder.add("b-later", courseText("alpha"));
  folder.add("c-second", courseText("second", "Order=2\n"));
  folder.add("d-first", courseText("first", "Order=1\n"));
  // With Order=0 this file would head the list if it replaced the earlier "first", so the order of
  // 1 checked below shows which of the two was kept.
  folder.add("e-again", courseText("first", "Order=0\n"));
  const ovra::test::LogCapture log;
  const std::vector<CourseInfo> courses = loadCourseCatalog(folder.dir.path());
  std::vector<std::string> names;
  for (const CourseInfo& course : courses) {
    names.push_back(course.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"first", "second", "alpha", "zeta"}));
  EXPECT_EQ(courses[0].order, 1); // from d-first, read before e-again
  // The one warning is for the repeated name; leaving out Order is no reason for one.
  EXPECT_EQ(log.count(spdlog::level::warn), 1u);
  // Lookup is by exact name, including case, and gives null when nothing matches.
  EXPECT_NE(findCourse(courses, "alpha"), nullptr);
  EXPECT_EQ(findCourse(courses, "Alpha"), nullptr);
  EXPECT_EQ(findCourse(courses, ""), nullptr);
}

TEST(CourseCatalog, AMissingFolderGivesNoCoursesAndAWarning) {
  const ovra::test::TempDir dir;
  const ovra::test::LogCapture log;
  EXPECT_TRUE(loadCourseCatalog(dir.path() / "no-such-folder").empty());
  // The same capture serves both loads, so the count goes from 1 here to 2 after the second.
  EXPECT_EQ(log.count(spdlog::level::warn), 1u);
  // A file where the folder should be is no better.
  const auto file = dir.write("courses", "x");
  EXPECT_TRUE(loadCourseCatalog(file).empty());
  EXPECT_EQ(log.count(spdlog::level::warn), 2u);
}

TEST(CourseCatalog, ClockTextIsMinutesSecondsHundredths) {
  // These compare for the same double as the literal, so even a last-digit rounding error fails.
  // 01:12:70 is 60 + 12 + 0.70, and 99:59:99 is the largest time that two digits per part can
  // hold.
  EXPECT_EQ(parseClockText("01:12:70"), 72.70);
  EXPECT_EQ(parseClockText("00:00:01"), 0.01);
  EXPECT_EQ(parseClockText("99:59:99"), 5999.99);
  // The format is strict: two digits in each part, colons between them, seconds below 60, and
  // nothing before or after.
  for (const char* bad : {"", "1:12:70", "01:12:7", "01-12-70", "01:60:00", "ab:cd:ef", "01:12:70 ", "-1:12:70"}) {
    EXPECT_FALSE(parseClockText(bad).has_value()) << bad;
  }
}

} // namespace
