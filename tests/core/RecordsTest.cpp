/*
 * Checks how the best run is kept in a text file: the format itself, what happens to files that
 * cannot be used, and when a new finish is written. A RecordsFile is bound to one path and one
 * course; load reads the record kept there, and offer takes a finished run, keeps it if it is the
 * best so far and tries to write it. The tests often open a second RecordsFile on the same path,
 * because it knows only what has reached the disk. Warnings are read back through LogCapture.
 */
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/WholeFile.hpp"
#include "game/course/Checkpoint.hpp"
#include "game/race/Records.hpp"
#include "game/race/Replay.hpp"
#include "support/LogCapture.hpp"
#include "support/TempDir.hpp"

using namespace tarvik;

namespace {

using ovra::test::LogCapture;
using ovra::test::TempDir;
namespace fs = std::filesystem;

constexpr uint32_t kCourse = 0x1234abcd;

RaceRecord sampleRecord(double time) {
  RaceRecord record;
  record.course = kCourse;
  // The splits rise and the last one equals the time, as a true run's must: 30 s gives 7.5, 18 and
  // 30.
  record.times = {time, {time * 0.25, time * 0.6, time}};
  // Together 361 steps, with the clock started at step 40, after the idle stretch. Negative inputs
  // and a marked stretch of a single step are among them, so a round trip covers those forms too.
  std::vector<TapeStretch> stretches{{40, {0, 0}, false},
                                     {90, {0, kInputGrid}, false},
                                     {30, {-kInputGrid, kInputGrid}, false},
                                     {1, {17, -kInputGrid}, true},
                                     {200, {0, kInputGrid}, false}};
  EXPECT_TRUE(record.tape.assign(std::move(stretches), 40));
  return record;
}

void expectSameRecord(const RaceRecord& actual, const RaceRecord& expected) {
  EXPECT_EQ(actual.course, expected.course);
  // The file holds times with six decimals, so equality to the last bit cannot be asked for.
  EXPECT_NEAR(actual.times.time, expected.times.time, 1e-6);
  // An ASSERT, since the loop below indexes both lists by the expected size.
  ASSERT_EQ(actual.times.splits.size(), expected.times.splits.size());
  for (std::size_t i = 0; i < expected.times.splits.size(); ++i) {
    EXPECT_NEAR(actual.times.splits[i], expected.times.splits[i], 1e-6);
  }
  EXPECT_EQ(actual.tape.start(), expected.tape.start());
  EXPECT_EQ(actual.tape.steps(), expected.tape.steps());
  EXPECT_EQ(actual.tape.stretches(), expected.tape.stretches());
  EXPECT_EQ(actual.medal, expected.medal);
}

// Only lines of warning level count, and the text may stand anywhere in the line.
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
  RaceRecord record = sampleRecord(73.41);
  expectSameRecord(*parseRecord(serialiseRecord(record)), record);
  // Tried without a medal above and with one here, because the medal line is written only when
  // there is a medal.
  record.medal = Medal::Silver;
  expectSameRecord(*parseRecord(serialiseRecord(record)), record);

  RecordsFile writer(path, kCourse);
  // No file yet: load gives no record, and the first finish offered is then the best.
  EXPECT_FALSE(writer.load());
  EXPECT_TRUE(writer.offer(record));
  // A fresh object, so that the record has to come from the disk and not from the writer's memory.
  RecordsFile reader(path, kCourse);
  ASSERT_TRUE(reader.load());
  expectSameRecord(*reader.getBest(), record);
  EXPECT_FALSE(fs::exists(dir.path() / "records.txt.tmp"));
}

TEST(Records, MalformedTextNamesItsLine) {
  const std::string good = serialiseRecord(sampleRecord(30.0));
  const std::string head = "TarvikDashRecords 2\nCourse 1\nTime 5\nSplits 1 5\n";
  struct Case {
    const char* name;
    std::string text;
    const char* problem;
  };
  // A case spoils one thing, and the message must point to it. "Splits 2 1 6" holds two splits,
  // the second later than the time of 5. An input of 256 is still accepted while 257 is off the
  // grid. A start at step 6 lies beyond a tape of 5 steps. For the tape cut at a line, the search
  // begins before the final newline, so exactly the last line is dropped.
  const Case cases[] = {
      {"empty", "", "empty"},
      {"other magic", "TarvikDash 2\n", "line 1"},
      {"a later version", "TarvikDashRecords 3\n", "version 3"},
      {"the version with poses", "TarvikDashRecords 1\nCourse 1\nTime 5\nSplits 0\nGhost 0\n", "earlier version"},
      {"splits past the time", "TarvikDashRecords 2\nCourse 1\nTime 5\nSplits 2 1 6\n", "line 4"},
      {"falling splits", "TarvikDashRecords 2\nCourse 1\nTime 5\nSplits 2 3 1\n", "line 4"},
      {"not a number", "TarvikDashRecords 2\nCourse 1\nTime nan\nSplits 0\n", "line 3"},
      {"no start", head + "Tape 0\n", "line 5"},
      {"tape cut at a line", good.substr(0, good.rfind('\n', good.size() - 2) + 1), "the tape ends"},
      {"tape cut in a line", head + "Start 0\nTape 1\n12 0\n", "a tape line"},
      {"a stretch of no steps", head + "Start 0\nTape 1\n0 0 0\n", "steps from 1"},
      {"input off the grid", head + "Start 0\nTape 1\n5 257 0\n", "steps from 1"},
      {"the clock started after the end", head + "Start 6\nTape 1\n5 0 256\n", "after its end"},
      {"an unknown mark", head + "Start 0\nTape 1\n5 0 256 X\n", "a tape line"},
      {"trailing text", good + "more\n", "after the tape"},
      {"an unknown medal", good + "Medal Platinum\n", "after the tape"},
      {"text after the medal", good + "Medal Gold\nmore\n", "after the tape"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parseRecord(c.text);
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error().find(c.problem), std::string::npos) << parsed.error();
  }
  EXPECT_TRUE(parseRecord(good + "\n\n")) << "blank lines at the end are fine";
}

// Each bad form: a warning that names the file, the file kept aside (when
// there is one, never over an older one kept aside before), no record, and
// the next finish written again if it can be.
TEST(Records, BadFilesAreKeptAsideAndTheGamePlaysOn) {
  struct Case {
    const char* name;
    std::function<fs::path(const TempDir&)> prepare; ///< returns the records path
    const char* warning;                              ///< at load; empty for none
    const char* keptAs;                               ///< the name it is kept aside under; empty for none
    bool writable;
    // Empty by default, in which case load judges the file by its text alone.
    RecordCheck check = {};
  };
  const auto inDir = [](const TempDir& dir) { return dir.path() / kRecordsFileName; };
  const auto withRecord = [](const RaceRecord& record) {
    // The record is captured by value: this inner function is stored in the table and runs long
    // after the reference passed in has ended.
    return [record](const TempDir& dir) { return dir.write(kRecordsFileName, serialiseRecord(record)); };
  };
  // This record and the two after it are well formed and get through the parser. Only the check
  // handed to load can turn them down.
  RaceRecord noTime = sampleRecord(30.0);
  noTime.times = {0.0, {0.0, 0.0, 0.0}};
  RaceRecord fewerSplits = sampleRecord(30.0);
  fewerSplits.times.splits.pop_back();
  RaceRecord lastSplitNotTheTime = sampleRecord(30.0);
  // 29 is still within the time of 30 and after the split at 18, so the text is valid, but a run's
  // last split has to be its time.
  lastSplitNotTheTime.times.splits.back() = 29.0;
  // Takes the place of a full proof by replay: it looks only at the times, for a course of three
  // checkpoints. The text it returns on failure appears in the warning; on success the ghost track
  // is empty.
  const RecordCheck threeCheckpoints = [](const RaceRecord& record) -> std::expected<GhostTrack, std::string> {
    if (const auto impossible = impossibleTimes(record.times, 3)) {
      return std::unexpected(*impossible);
    }
    return GhostTrack{};
  };
  const Case cases[] = {
      {"empty", [&](const TempDir& dir) { return dir.write(kRecordsFileName, ""); }, "cannot be read",
       "records.txt.bad", true},
      {"truncated",
       [&](const TempDir& dir) {
         const std::string text = serialiseRecord(sampleRecord(50.0));
         // The last ten characters go, which cuts into the tape while the head stays whole.
         return dir.write(kRecordsFileName, text.substr(0, text.size() - 10));
       },
       "cannot be read", "records.txt.bad", true},
      {"garbage", [&](const TempDir& dir) { return dir.write(kRecordsFileName, std::string("\x89PNG\0\xff\n", 7)); },
       "cannot be read", "records.txt.bad", true},
      {"the version with poses",
       [&](const TempDir& dir) {
         return dir.write(kRecordsFileName, "TarvikDashRecords 1\nCourse 1234abcd\nTime 5\nSplits 0\nGhost 0\n");
       },
       "earlier version", "records.txt.bad", true},
      {"an older bad file is kept too",
       [&](const TempDir& dir) {
         // Both earlier names are taken, one by a file and one by a folder with something in it,
         // so the new bad file has to go on to number 3.
         dir.write("records.txt.bad", "the first bad file");
         fs::create_directories(dir.path() / "records.txt.bad.2" / "inside");
         return dir.write(kRecordsFileName, "not a record");
       },
       "cannot be read", "records.txt.bad.3", true},
      {"a directory",
       [&](const TempDir& dir) {
         // A folder in the place of the file is moved aside like a bad file, contents included.
         fs::create_directories(inDir(dir) / "inside");
         return inDir(dir);
       },
       "is not a regular file", "records.txt.bad", true},
      {"no time", withRecord(noTime), "not true (its time", "records.txt.bad", true, threeCheckpoints},
      {"fewer splits than checkpoints", withRecord(fewerSplits), "not true (it has 2 splits for a course of 3",
       "records.txt.bad", true, threeCheckpoints},
      {"last split not the time", withRecord(lastSplitNotTheTime), "is not its time", "records.txt.bad", true,
       threeCheckpoints},
      {"unwritable folder",
       [&](const TempDir& dir) { return dir.write("not-a-folder", "x") / kRecordsFileName; }, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path path = c.prepare(dir);
    // Read before load, which moves the file away; the copy kept aside must have the same bytes.
    const auto before = ovra::readWholeFile(path, kMaxRecordsBytes).bytes;
    LogCapture log;
    RecordsFile records(path, kCourse);
    EXPECT_FALSE(records.load(c.check));
    if (*c.warning != '\0') {
      // The quotes and the space belong to the pattern, so a longer name such as records.txt.bad
      // cannot match.
      EXPECT_TRUE(warned(log, "'" + path.string() + "' ")) << "the warning names the file";
      EXPECT_TRUE(warned(log, c.warning));
    }
    if (*c.keptAs != '\0') {
      EXPECT_TRUE(fs::exists(dir.path() / c.keptAs));
      EXPECT_EQ(ovra::readWholeFile(dir.path() / c.keptAs, kMaxRecordsBytes).bytes, before);
    }
    // True only for the case that made this folder beforehand: what was kept aside earlier must be
    // untouched.
    if (fs::exists(dir.path() / "records.txt.bad.2")) {
      EXPECT_EQ(ovra::readWholeFile(dir.path() / "records.txt.bad", kMaxRecordsBytes).bytes, "the first bad file");
      EXPECT_TRUE(fs::is_directory(dir.path() / "records.txt.bad.2" / "inside"));
    }

    // The finish counts for the session even when the file cannot be written.
    EXPECT_TRUE(records.offer(sampleRecord(42.0))) << "the finish is the best of this session";
    // Compares two truths: the warning must appear when writing is impossible and must be absent
    // otherwise.
    EXPECT_EQ(warned(log, "'" + path.string() + "' cannot be written"), !c.writable);
    RecordsFile again(path, kCourse);
    EXPECT_EQ(again.load().has_value(), c.writable);
  }
}

// A read that fails (a disk error, permissions) may fail only for now: the
// file stays where it is and is not written over. Reading this process's
// memory from its start fails with an I/O error, even for the superuser.
TEST(Records, AFileThatCannotBeReadIsLeftAsItIsAndNotWrittenOver) {
  const fs::path path = "/proc/self/mem";
  // Makes sure of the premise: if this read gave any other status, the lines below would test a
  // different path.
  ASSERT_EQ(ovra::readWholeFile(path, kMaxRecordsBytes).status, ovra::FileStatus::Unreadable);
  LogCapture log;
  RecordsFile records(path, kCourse);
  EXPECT_FALSE(records.load());
  EXPECT_TRUE(warned(log, "'/proc/self/mem' cannot be read; it is left as it is"));
  // True although nothing could be written: the answer tells whether the run is the best, not
  // whether it was saved.
  EXPECT_TRUE(records.offer(sampleRecord(10.0))) << "the best of this session";
  EXPECT_TRUE(warned(log, "'/proc/self/mem' cannot be written: the new best time is kept for this session only"));
  EXPECT_TRUE(fs::exists(path));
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
    // All three checkpoints are collected in the first frame, at 10 s. The later frames are a few
    // nanoseconds on, and a second report would raise the count of offers.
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

  EXPECT_FALSE(records.offer(sampleRecord(12.0))) << "slower";
  // Only a strictly faster run replaces the best; an equal time leaves the older one.
  EXPECT_FALSE(records.offer(sampleRecord(10.0))) << "level";
  // The same text as before shows that the two refused runs did not change the file.
  EXPECT_EQ(fileText(), first);
  EXPECT_TRUE(records.offer(sampleRecord(9.5)));
  EXPECT_NE(fileText().find("Time 9.500000"), std::string::npos);
}

TEST(Records, AnotherCoursesRecordIsNotComparedWithNorLost) {
  TempDir dir;
  const fs::path path = dir.path() / kRecordsFileName;
  // This object is gone at the end of the statement, so only its file is left for the next one.
  RecordsFile(path, kCourse).offer(sampleRecord(20.0));
  RecordsFile other(path, kCourse + 1);
  EXPECT_FALSE(other.load());
  // Another course's record is sound, so loading does not treat it as a bad file.
  EXPECT_FALSE(fs::exists(dir.path() / "records.txt.bad"));
  // 25 s is slower than the 20 s in the file but is accepted, since that time belongs to another
  // course.
  EXPECT_TRUE(other.offer(sampleRecord(25.0)));
  // The sample carries kCourse, yet it loads under kCourse + 1: the stored record gets the course
  // of the file object it was offered to.
  EXPECT_EQ(RecordsFile(path, kCourse + 1).load()->times.time, 25.0);
  // The other course's best is kept aside, not written over.
  EXPECT_EQ(RecordsFile(dir.path() / "records.txt.other", kCourse).load()->times.time, 20.0);

  // The fingerprint follows the checkpoints.
  const std::vector<Checkpoint> course{{0, {1.0f, 2.0f, 3.0f}}, {1, {4.0f, 5.0f, 6.0f}}};
  std::vector<Checkpoint> moved = course;
  // One checkpoint shifted by a single unit is enough to make it a different course.
  moved[1].position.x += 1.0f;
  EXPECT_EQ(courseFingerprint(course), courseFingerprint(course));
  EXPECT_NE(courseFingerprint(course), courseFingerprint(moved));
  // Leaving out a checkpoint changes the fingerprint too, even when the remaining one has not
  // moved.
  EXPECT_NE(courseFingerprint(course), courseFingerprint(std::span(course).first(1)));
}

} // namespace
