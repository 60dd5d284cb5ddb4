/*
 * Checks the text format of a race record and the file that keeps a course's best run. Runs made
 * by sampleRecord go through serialiseRecord and parseRecord in memory, or through RecordsFile on
 * disk, and expectSameRecord compares them within the precision that the text keeps. Each disk
 * case has its own temporary folder. What was written is judged by a second RecordsFile on the
 * same path or by the file's raw text, so the answer does not come from the memory of the object
 * that wrote it.
 */
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/WholeFile.hpp"
#include "game/Checkpoints.hpp"
#include "game/Records.hpp"
#include "support/LogCapture.hpp"
#include "support/TempDir.hpp"

namespace {

using ovra::test::LogCapture;
using ovra::test::TempDir;
namespace fs = std::filesystem;

// The course that sampleRecord stamps on its runs; kCourse + 1 serves as a different course.
constexpr uint32_t kCourse = 0x1234abcd;

RaceRecord sampleRecord(double time) {
  RaceRecord record;
  record.course = kCourse;
  record.times = {time, {time * 0.25, time * 0.6, time}};
  for (int i = 0; i < 90; ++i) {
    GhostFrame frame;
    frame.time = i / 60.0;
    for (std::size_t p = 0; p < kGhostParts; ++p) {
      // Each part and each frame gets its own position, so parts or frames that change places are
      // noticed. x runs from -7.5 to 1.4 and so covers both signs.
      frame.parts[p].position = {-7.5f + 0.1f * float(i), 12.5f - float(p), -70.0f + 0.3f * float(i)};
      // The axis is normalised to give a unit quaternion; parseRecord refuses other rotations.
      frame.parts[p].rotation = glm::angleAxis(0.01f * float(i + int(p)), glm::normalize(glm::vec3(1, 2, 3)));
    }
    record.ghost.add(frame);
  }
  return record;
}

// The tolerances allow for decimals lost in the text. The size checks come before the loops
// because the loops index both records by the expected size. A failed ASSERT leaves this function
// only, and the calling test goes on.
void expectSameRecord(const RaceRecord& actual, const RaceRecord& expected) {
  EXPECT_EQ(actual.course, expected.course);
  EXPECT_NEAR(actual.times.time, expected.times.time, 1e-6);
  ASSERT_EQ(actual.times.splits.size(), expected.times.splits.size());
  for (std::size_t i = 0; i < expected.times.splits.size(); ++i) {
    EXPECT_NEAR(actual.times.splits[i], expected.times.splits[i], 1e-6);
  }
  ASSERT_EQ(actual.ghost.frames().size(), expected.ghost.frames().size());
  for (std::size_t i = 0; i < expected.ghost.frames().size(); ++i) {
    const GhostFrame& a = actual.ghost.frames()[i];
    const GhostFrame& e = expected.ghost.frames()[i];
    EXPECT_NEAR(a.time, e.time, 1e-4);
    for (std::size_t p = 0; p < kGhostParts; ++p) {
      EXPECT_LT(glm::distance(a.parts[p].position, e.parts[p].position), 1e-3f);
      // A dot product near 1 asks for the same sign too: q and -q turn alike, but would give -1
      // here.
      EXPECT_NEAR(glm::dot(a.parts[p].rotation, e.parts[p].rotation), 1.0f, 1e-4f);
    }
  }
}

// Other levels do not count, even when their text matches.
bool warned(const LogCapture& log, const std::string& text) {
  for (const auto& line : log.lines()) {
    if (line.level == spdlog::level::warn && line.text.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

TEST(Records, RoundTripThroughTheFile) {
  TempDir dir;
  const fs::path path = dir.path() / kRecordsFileName;
  const RaceRecord record = sampleRecord(73.41);
  // In memory first, so a fault of the format shows apart from one of the file.
  expectSameRecord(*parseRecord(serialiseRecord(record)), record);

  RecordsFile writer(path, kCourse);
  // With no file yet, load gives nothing, and the first offer is then taken as the best.
  EXPECT_FALSE(writer.load());
  EXPECT_TRUE(writer.offer(record));
  RecordsFile reader(path, kCourse);
  ASSERT_TRUE(reader.load());
  expectSameRecord(*reader.getBest(), record);
  EXPECT_FALSE(fs::exists(dir.path() / "records.txt.tmp"));
}

TEST(Records, MalformedTextNamesItsLine) {
  const std::string good = serialiseRecord(sampleRecord(30.0));
  // One ghost line of 36 zeros, the one here and 35 from the loop. The count is right, so the
  // parser gets as far as the rotation, whose length is 0.
  std::string zeroRotation = "TarvikDashRecords 1\nCourse 1\nTime 5\nSplits 0\nGhost 1\n0";
  for (int i = 0; i < 35; ++i) {
    zeroRotation += " 0";
  }
  struct Case {
    const char* name;
    std::string text;
    const char* problem;
  };
  // Each text has one fault, and the problem is a part of the error expected for it. The first
  // ghost cut ends after a whole line near the middle, so frames are missing; the second ends
  // inside a line, so numbers are missing. "Splits 2 1 6" means two splits, 1 and 6, and 6 lies
  // past the time of 5.
  const Case cases[] = {
      {"empty", "", "empty"},
      {"other magic", "TarvikDashRecords 2\n", "line 1"},
      {"splits past the time", "TarvikDashRecords 1\nCourse 1\nTime 5\nSplits 2 1 6\nGhost 0\n", "line 4"},
      {"falling splits", "TarvikDashRecords 1\nCourse 1\nTime 5\nSplits 2 3 1\nGhost 0\n", "line 4"},
      {"not a number", "TarvikDashRecords 1\nCourse 1\nTime nan\nSplits 0\nGhost 0\n", "line 3"},
      {"ghost cut at a line", good.substr(0, good.rfind('\n', good.size() / 2) + 1), "the ghost ends"},
      {"ghost cut in a line", good.substr(0, good.size() / 2), "numbers instead of 36"},
      {"short ghost line", "TarvikDashRecords 1\nCourse 1\nTime 5\nSplits 0\nGhost 1\n0 1 2\n", "3 numbers"},
      {"zero rotation", zeroRotation, "unit quaternion"},
      {"trailing text", good + "more\n", "after the ghost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parseRecord(c.text);
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error().find(c.problem), std::string::npos) << parsed.error();
  }
  EXPECT_TRUE(parseRecord(good + "\n\n")) << "blank lines at the end are fine";
}

// Each bad form: a warning that names the file, the file set aside (when
// there is one), no record, and the next finish written again if it can be.
TEST(Records, BadFilesAreSetAsideAndTheGamePlaysOn) {
  struct Case {
    const char* name;
    std::function<fs::path(const TempDir&)> prepare; ///< returns the records path
    const char* warning;                              ///< at load; empty for none
    bool setAside;
    bool writable;
  };
  const auto inDir = [](const TempDir& dir) { return dir.path() / kRecordsFileName; };
  // The garbage is given its length of 7 because it holds a zero byte, where a plain C string
  // would end. In the last case the parent of the path is an ordinary file, so nothing can be
  // created below it whatever rights the user has.
  const Case cases[] = {
      {"empty", [&](const TempDir& dir) { return dir.write(kRecordsFileName, ""); }, "cannot be read", true, true},
      {"truncated",
       [&](const TempDir& dir) {
         const std::string text = serialiseRecord(sampleRecord(50.0));
         return dir.write(kRecordsFileName, text.substr(0, text.size() - 40));
       },
       "cannot be read", true, true},
      {"garbage", [&](const TempDir& dir) { return dir.write(kRecordsFileName, std::string("\x89PNG\0\xff\n", 7)); },
       "cannot be read", true, true},
      {"a directory",
       [&](const TempDir& dir) {
         // The child makes the directory non-empty, so a plain remove would not clear it out of
         // the way.
         fs::create_directories(inDir(dir) / "inside");
         return inDir(dir);
       },
       "is not a regular file", true, true},
      {"unwritable folder",
       [&](const TempDir& dir) { return dir.write("not-a-folder", "x") / kRecordsFileName; }, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path path = c.prepare(dir);
    // Lives to the end of the case, so it catches the warnings of both load and offer.
    LogCapture log;
    RecordsFile records(path, kCourse);
    EXPECT_FALSE(records.load());
    if (*c.warning != '\0') {
      EXPECT_TRUE(warned(log, "'" + path.string() + "' " + c.warning));
    }
    fs::path aside = path;
    // += extends the file name itself; /= would add a path component.
    aside += ".bad";
    EXPECT_EQ(fs::exists(aside), c.setAside);

    EXPECT_TRUE(records.offer(sampleRecord(42.0))) << "the finish is the best of this session";
    // Compared both ways: a path that can be written must not give this warning.
    EXPECT_EQ(warned(log, "'" + path.string() + "' cannot be written"), !c.writable);
    RecordsFile again(path, kCourse);
    EXPECT_EQ(again.load().has_value(), c.writable);
  }
}

TEST(Records, AFinishIsWrittenOnceAndOnlyWhenFaster) {
  TempDir dir;
  const fs::path path = dir.path() / kRecordsFileName;
  RecordsFile records(path, kCourse);
  records.load();
  const auto fileText = [&] { return ovra::readWholeFile(path, kMaxRecordsBytes).bytes; };

  // The race reports its finish once, however many frames follow.
  Race race(3);
  race.start(0);
  int offered = 0;
  for (int frame = 0; frame < 5; ++frame) {
    // 10'000'000'000 ns is 10 s, and 3 is the race's full number of checkpoints. The first update
    // finishes the race; the later ones, each 1 ns on, must return nothing.
    if (const auto finish = race.update(10'000'000'000 + frame, 3)) {
      RaceRecord run;
      run.times = finish->times;
      EXPECT_TRUE(records.offer(std::move(run)));
      ++offered;
    }
  }
  EXPECT_EQ(offered, 1);
  ASSERT_TRUE(records.getBest());
  const std::string first = fileText();
  EXPECT_NE(first.find("Time 10.000000"), std::string::npos);

  // A level time is refused like a slower one, and neither may touch the file.
  EXPECT_FALSE(records.offer(sampleRecord(12.0))) << "slower";
  EXPECT_FALSE(records.offer(sampleRecord(10.0))) << "level";
  EXPECT_EQ(fileText(), first);
  EXPECT_TRUE(records.offer(sampleRecord(9.5)));
  EXPECT_NE(fileText().find("Time 9.500000"), std::string::npos);
}

TEST(Records, AnotherCoursesRecordIsNotComparedWith) {
  TempDir dir;
  const fs::path path = dir.path() / kRecordsFileName;
  RecordsFile(path, kCourse).offer(sampleRecord(20.0));
  RecordsFile other(path, kCourse + 1);
  EXPECT_FALSE(other.load());
  EXPECT_FALSE(fs::exists(dir.path() / "records.txt.bad"));
  // 25 is slower than the 20 in the file but is taken, because that 20 belongs to another course.
  // The write then replaces the other course's record.
  EXPECT_TRUE(other.offer(sampleRecord(25.0)));
  EXPECT_EQ(RecordsFile(path, kCourse + 1).load()->times.time, 25.0);

  // The fingerprint follows the checkpoints.
  const std::vector<Checkpoint> course{{0, {1.0f, 2.0f, 3.0f}}, {1, {4.0f, 5.0f, 6.0f}}};
  std::vector<Checkpoint> moved = course;
  moved[1].position.x += 1.0f;
  EXPECT_EQ(courseFingerprint(course), courseFingerprint(course));
  EXPECT_NE(courseFingerprint(course), courseFingerprint(moved));
  EXPECT_NE(courseFingerprint(course), courseFingerprint(std::span(course).first(1)));
}

} // namespace
