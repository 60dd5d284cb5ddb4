#pragma once
// The best run kept between runs of the program: its time, its split at every
// checkpoint and its ghost, in a text file beside "imgui.ini" (README.md,
// "Files", describes the format). The file is written whole or not at all; a
// file that cannot be read is set aside as "<name>.bad" and the game goes on
// without a record.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/Ghost.hpp"
#include "game/Race.hpp"

struct Checkpoint;

/// The file's name in the working directory.
inline constexpr const char* kRecordsFileName = "records.txt";

struct RaceRecord {
  uint32_t course = 0; ///< courseFingerprint of the course it was driven on
  RaceTimes times;
  GhostTrack ghost;
};

/// A number that changes when the course does: its checkpoints' count and
/// where they stand (to the decimetre). A record of another course is not
/// compared with.
uint32_t courseFingerprint(std::span<const Checkpoint> course);

/// The largest file read: a full-length ghost in this format stays well below.
inline constexpr std::size_t kMaxRecordsBytes = 32u << 20;
/// More splits than this are not a course of this game.
inline constexpr std::size_t kMaxSplits = 4096;

std::string serialiseRecord(const RaceRecord& record);
/// The record in `text`, or what is wrong with it ("line 3: ...").
std::expected<RaceRecord, std::string> parseRecord(std::string_view text);

/// The records file of one course: loads the best run at start and keeps a
/// faster one when a run finishes. Problems are logged as warnings naming the
/// file; none of them stops the game.
class RecordsFile {
public:
  RecordsFile(std::filesystem::path path, uint32_t course) : mPath(std::move(path)), mCourse(course) {}

  /// Reads the file. Missing: no record. Unreadable or malformed: a warning,
  /// the file moved to "<path>.bad", no record. Another course's: no record
  /// (the file is replaced by this course's first finish).
  const std::optional<RaceRecord>& load();

  /// Keeps `run` when it is faster than the best so far (or the first);
  /// returns true when it became the best. Written to the file at once; a
  /// file that cannot be written gets a warning and the record lives on for
  /// this run of the program.
  bool offer(RaceRecord run);

  const std::optional<RaceRecord>& getBest() const { return mBest; }
  const std::filesystem::path& getPath() const { return mPath; }

private:
  void setAside(std::string_view problem);

  std::filesystem::path mPath;
  uint32_t mCourse;
  std::optional<RaceRecord> mBest;
};
