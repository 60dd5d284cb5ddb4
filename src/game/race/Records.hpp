#pragma once
// The best run kept between runs of the program: its time, its split at every
// checkpoint and its inputs (the tape that proves the time and replays as its
// ghost), in a text file in the player's data folder (docs/files.md describes
// the format). The file is written whole or not at all. Nothing is ever
// deleted: a file that is not a record, or whose record fails its replay, is
// kept aside under a new name ("<name>.bad", "<name>.bad.2", ...); one that
// cannot be read at all is left where it is and not written over.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "game/race/Ghost.hpp"
#include "game/race/Medal.hpp"
#include "game/race/Race.hpp"
#include "game/race/RunTape.hpp"

namespace tarvik {

struct Checkpoint;

/// The first course's file in the player's data folder (the working
/// directory run from the build folder).
inline constexpr const char* kRecordsFileName = "records.txt";

/// The records file of a course: the first course keeps "records.txt", every
/// other one "records-<name>.txt" beside it.
std::string recordsFileName(std::string_view course, bool first);
/// The records file of the course called `name`: "records.txt" for the
/// valley loop (as before there were other courses), "records-NAME.txt" else.
std::string courseRecordsFileName(std::string_view name);

struct RaceRecord {
  uint32_t course = 0; ///< courseFingerprint of the course it was driven on
  RaceTimes times;
  RunTape tape;        ///< the run's inputs from the course's start
  Medal medal = Medal::None; ///< the medal the time earned against the course's author time
  GhostTrack ghost;    ///< the car along the run, from replaying the tape (not kept in the file)
};

/// A number that changes when the course does: its checkpoints' count and
/// where they stand (to the decimetre). A record of another course is not
/// compared with.
uint32_t courseFingerprint(std::span<const Checkpoint> course);

/// The largest file read: the tape of the longest run stays well below.
inline constexpr std::size_t kMaxRecordsBytes = 32u << 20;
/// More splits than this are not a course of this game.
inline constexpr std::size_t kMaxSplits = 4096;

std::string serialiseRecord(const RaceRecord& record);
/// The record in `text`, or what is wrong with it ("line 3: ...").
std::expected<RaceRecord, std::string> parseRecord(std::string_view text);

/// What the course list shows of a records file.
struct RecordSummary {
  uint32_t course = 0; ///< the fingerprint of the course it was driven on
  double time = 0.0;
  Medal medal = Medal::None;
};
/// The time and medal a records file holds, unproven; nothing when the file
/// is missing or cannot be read as a record.
std::optional<RecordSummary> readRecordSummary(const std::filesystem::path& path);

/// Proves a record (see verifyRecord): its ghost, or why it is not true.
using RecordCheck = std::function<std::expected<GhostTrack, std::string>(const RaceRecord&)>;

/// The records file of one course: loads the best run at start and keeps a
/// faster one when a run finishes. Problems are logged as warnings naming the
/// file; none of them stops the game.
class RecordsFile {
public:
  RecordsFile(std::filesystem::path path, uint32_t course) : mPath(std::move(path)), mCourse(course) {}

  /// Reads the file. Missing: no record. Not a record of this version, or
  /// one that `check` refuses: a warning, the file kept aside, no record.
  /// Unreadable (permissions, I/O): a warning, the file left in place and
  /// never written over. Another course's: no record, and the file is kept
  /// aside before this course's first finish is written. When `stop` is
  /// asked for while `check` runs, the record is neither taken nor kept
  /// aside, and the file is not written afterwards.
  const std::optional<RaceRecord>& load(const RecordCheck& check = {}, std::stop_token stop = {});

  /// Keeps `run` when it is faster than the best so far (or the first);
  /// returns true when it became the best. Written to the file at once; a
  /// file that cannot be written gets a warning and the record lives on for
  /// this run of the program.
  bool offer(RaceRecord run);

  const std::optional<RaceRecord>& getBest() const { return mBest; }
  const std::filesystem::path& getPath() const { return mPath; }

private:
  /// Moves the file aside; false (with the warning) when it stays.
  bool setAside(std::string_view problem, std::string_view suffix, std::string_view outcome);

  std::filesystem::path mPath;
  uint32_t mCourse;
  std::optional<RaceRecord> mBest;
  bool mKeepOut = false;  ///< the file could not be read: it is not to be written over
  bool mForeign = false;  ///< the file holds another course's record, to be kept aside first
};

} // namespace tarvik
