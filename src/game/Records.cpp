/*
 * Converts a best run to line-based text and back, and keeps one such run in memory and on disk.
 * Reading goes from words to checked numbers to a record, and the first broken rule stops it with
 * a message that names the line. load() fills mBest, which offer() compares a finished run with,
 * so load() has to come first: without it the first finish would replace a faster run in the file.
 * The writer and the parser share one layout and must be changed together.
 */
#include "game/Records.hpp"

#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/WholeFile.hpp"
#include "game/Checkpoints.hpp"

namespace {

// parseRecord compares the two words of this line separately, so a new header has to be changed
// there as well.
constexpr std::string_view kMagic = "TarvikDashRecords 1";
/// A ghost line: its clock time, then position and rotation (w, x, y, z) of
/// every part.
constexpr std::size_t kGhostLineNumbers = 1 + kGhostParts * 7;

/// FNV-1a over 32-bit words.
class Fingerprint {
public:
  void add(uint32_t word) {
    for (int byte = 0; byte < 4; ++byte) {
      // Lowest byte first, xor before multiply; the product wraps at 32 bits. The result is stored
      // in records files, so another order here would make existing records look like those of
      // another course.
      mHash ^= (word >> (8 * byte)) & 0xffu;
      mHash *= 16777619u;
    }
  }
  uint32_t value() const { return mHash; }

private:
  uint32_t mHash = 2166136261u;
};

// Splits without copying: the words are views into the text, which must outlive them. A carriage
// return counts as a blank, so lines ending in CR LF read the same.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> found;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t\r", at);
    if (start == std::string_view::npos) {
      break;
    }
    const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
    found.push_back(line.substr(start, end - start));
    at = end;
  }
  return found;
}

// The whole word has to be used up, so "1.5s" is refused. from_chars accepts "inf" and "nan",
// hence the isfinite test; the range checks in parseRecord rely on it, as a NaN would slip through
// their comparisons.
std::optional<double> number(std::string_view word) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Takes no minus sign and, in base 16, no "0x" prefix. A number beyond 64 bits is an error and
// does not wrap.
std::optional<uint64_t> count(std::string_view word, int base = 10) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  if (error != std::errc() || end != word.data() + word.size() || word.empty()) {
    return std::nullopt;
  }
  return value;
}

/// Walks the text line by line and names the line of the first problem.
class Reader {
public:
  explicit Reader(std::string_view text) : mText(text) {}

  /// The next line's words; nothing at the end of the text.
  std::optional<std::vector<std::string_view>> next() {
    if (mAt >= mText.size()) {
      return std::nullopt;
    }
    // Without a final newline the line runs to the end of the text. mAt then lands one past the
    // end, which the test above also takes as the end.
    const std::size_t end = std::min(mText.find('\n', mAt), mText.size());
    const std::string_view line = mText.substr(mAt, end - mAt);
    mAt = end + 1;
    ++mLine;
    // A blank line gives an empty list, while the end of the text gives nothing, so callers have
    // to check for both.
    return words(line);
  }
  bool atEnd() {
    // Blank lines at the end are allowed.
    while (mAt < mText.size()) {
      // Moves past the line it finds, so that a following fail() names the line with the stray
      // text.
      const auto line = next();
      if (line && !line->empty()) {
        return false;
      }
    }
    return true;
  }
  std::unexpected<std::string> fail(std::string_view what) const {
    // mLine is the last line read, counted from 1; running into the end of the text does not raise
    // it.
    return std::unexpected(fmt::format("line {}: {}", mLine, what));
  }

private:
  std::string_view mText;
  std::size_t mAt = 0;
  std::size_t mLine = 0;
};

/// The line's words when its first word is `key`.
std::optional<std::vector<std::string_view>> keyed(Reader& reader, std::string_view key) {
  // The line is consumed even when its key is wrong, which lets fail() name it.
  auto line = reader.next();
  if (!line || line->empty() || line->front() != key) {
    return std::nullopt;
  }
  line->erase(line->begin());
  return line;
}

} // namespace

uint32_t courseFingerprint(std::span<const Checkpoint> course) {
  Fingerprint fingerprint;
  fingerprint.add(static_cast<uint32_t>(course.size()));
  for (const Checkpoint& checkpoint : course) {
    for (const float coordinate : {checkpoint.position.x, checkpoint.position.y, checkpoint.position.z}) {
      // Rounded to tenths: 12.34 gives 123 and 12.38 gives 124. Negative values go through int32_t
      // to get a defined word: -0.5 becomes -5 and then 0xfffffffb.
      fingerprint.add(static_cast<uint32_t>(static_cast<int32_t>(std::lround(coordinate * 10.0f))));
    }
  }
  return fingerprint.value();
}

std::string serialiseRecord(const RaceRecord& record) {
  std::string text;
  // Only an estimate, at 12 characters a number; the text still grows if it needs more.
  text.reserve(64 + record.ghost.frames().size() * 12 * kGhostLineNumbers);
  text += kMagic;
  text += '\n';
  // The time and the splits need equal precision: parseRecord refuses a split later than the time,
  // so with the time cut to 61.23 a last split of 61.234567 would fail.
  fmt::format_to(std::back_inserter(text), "Course {:08x}\nTime {:.6f}\nSplits {}", record.course, record.times.time,
                 record.times.splits.size());
  for (const double split : record.times.splits) {
    fmt::format_to(std::back_inserter(text), " {:.6f}", split);
  }
  fmt::format_to(std::back_inserter(text), "\nGhost {}\n", record.ghost.frames().size());
  for (const GhostFrame& frame : record.ghost.frames()) {
    fmt::format_to(std::back_inserter(text), "{:.4f}", frame.time);
    for (const GhostPose& part : frame.parts) {
      // Five decimals leave a rotation slightly off unit length: (0.70711, 0.70711, 0, 0) has a
      // length of about 1.000005. parseRecord divides that out again.
      fmt::format_to(std::back_inserter(text), " {:.3f} {:.3f} {:.3f} {:.5f} {:.5f} {:.5f} {:.5f}", part.position.x,
                     part.position.y, part.position.z, part.rotation.w, part.rotation.x, part.rotation.y,
                     part.rotation.z);
    }
    text += '\n';
  }
  return text;
}

std::expected<RaceRecord, std::string> parseRecord(std::string_view text) {
  if (text.empty()) {
    return std::unexpected("the file is empty");
  }
  Reader reader(text);
  const auto first = reader.next();
  if (!first || first->size() != 2 || (*first)[0] != "TarvikDashRecords" || (*first)[1] != "1") {
    return reader.fail(fmt::format("not \"{}\"", kMagic));
  }
  RaceRecord record;

  const auto course = keyed(reader, "Course");
  // Read as 64 bits and then compared, so "100000000" is refused instead of being cut to 0.
  const auto courseValue = course && course->size() == 1 ? count((*course)[0], 16) : std::nullopt;
  if (!courseValue || *courseValue > UINT32_MAX) {
    return reader.fail("expected \"Course\" and a hexadecimal number");
  }
  record.course = static_cast<uint32_t>(*courseValue);

  const auto time = keyed(reader, "Time");
  const auto timeValue = time && time->size() == 1 ? number((*time)[0]) : std::nullopt;
  if (!timeValue || *timeValue < 0.0) {
    return reader.fail("expected \"Time\" and a time in seconds");
  }
  record.times.time = *timeValue;

  const auto splits = keyed(reader, "Splits");
  const auto splitCount = splits && !splits->empty() ? count((*splits)[0]) : std::nullopt;
  // The count is itself a word: "Splits 3 10.5 20.1 30.7" leaves four words after the key, 3 + 1.
  // "Splits 0" is valid.
  if (!splitCount || *splitCount > kMaxSplits || splits->size() != *splitCount + 1) {
    return reader.fail("expected \"Splits\", their number and that many times");
  }
  double previous = 0.0;
  for (std::size_t i = 1; i < splits->size(); ++i) {
    const auto split = number((*splits)[i]);
    // previous starts at 0, so a negative split fails here too; equal neighbours pass.
    if (!split || *split < previous || *split > record.times.time) {
      return reader.fail("the splits must rise from 0 to the time");
    }
    record.times.splits.push_back(*split);
    previous = *split;
  }

  const auto ghost = keyed(reader, "Ghost");
  const auto frameCount = ghost && ghost->size() == 1 ? count((*ghost)[0]) : std::nullopt;
  // "Ghost 0" passes and gives a record without frames.
  if (!frameCount || *frameCount > GhostTrack::kMaxFrames) {
    return reader.fail(fmt::format("expected \"Ghost\" and a number of frames up to {}", GhostTrack::kMaxFrames));
  }
  for (uint64_t i = 0; i < *frameCount; ++i) {
    const auto line = reader.next();
    if (!line) {
      return reader.fail(fmt::format("the ghost ends after {} of {} frames", i, *frameCount));
    }
    if (line->size() != kGhostLineNumbers) {
      return reader.fail(fmt::format("a ghost frame has {} numbers instead of {}", line->size(), kGhostLineNumbers));
    }
    std::array<double, kGhostLineNumbers> values{};
    for (std::size_t v = 0; v < kGhostLineNumbers; ++v) {
      const auto value = number((*line)[v]);
      if (!value) {
        return reader.fail(fmt::format("\"{}\" is not a number", (*line)[v]));
      }
      values[v] = *value;
    }
    GhostFrame frame;
    frame.time = values[0];
    // Equal times are accepted, since four written decimals can produce them: 0.01671 and 0.01674
    // both become 0.0167.
    if (frame.time < 0.0 || (!record.ghost.empty() && frame.time < record.ghost.frames().back().time)) {
      return reader.fail("the ghost's times must rise from 0");
    }
    for (std::size_t p = 0; p < kGhostParts; ++p) {
      // values[0] is the time, so part p starts at 1 + 7p: for p = 1 that is 8, and its numbers
      // are values 8 to 14.
      const double* v = &values[1 + 7 * p];
      frame.parts[p].position = glm::vec3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
      const glm::quat rotation{static_cast<float>(v[3]), static_cast<float>(v[4]), static_cast<float>(v[5]),
                               static_cast<float>(v[6])};
      const float length = glm::length(rotation);
      // Written as a negated range so that a NaN length would fail too. A zero quaternion is
      // refused here, before the division below.
      if (!(length > 0.5f && length < 1.5f)) {
        return reader.fail("a ghost rotation is not a unit quaternion");
      }
      frame.parts[p].rotation = rotation / length;
    }
    record.ghost.add(frame);
  }
  if (!reader.atEnd()) {
    return reader.fail("unexpected text after the ghost");
  }
  return record;
}

const std::optional<RaceRecord>& RecordsFile::load() {
  // Cleared first, so that the early returns below hand back an empty record. The returned
  // reference is to mBest itself and shows what offer() stores later.
  mBest.reset();
  const ovra::FileContents contents = ovra::readWholeFile(mPath, kMaxRecordsBytes);
  if (contents.status == ovra::FileStatus::Missing) {
    return mBest;
  }
  if (contents.status != ovra::FileStatus::Ok) {
    setAside(ovra::fileStatusText(contents.status));
    return mBest;
  }
  auto record = parseRecord(contents.bytes);
  if (!record) {
    setAside(fmt::format("cannot be read ({})", record.error()));
    return mBest;
  }
  // Tested after parsing, so a malformed file is set aside whichever course it came from.
  if (record->course != mCourse) {
    spdlog::info("Records file '{}' holds the best time of another course: racing without one.", mPath.string());
    return mBest;
  }
  mBest = std::move(*record);
  return mBest;
}

void RecordsFile::setAside(std::string_view problem) {
  std::filesystem::path aside = mPath;
  aside += ".bad";
  std::error_code error;
  // An earlier bad file gives way to this one.
  std::filesystem::remove_all(aside, error);
  // Replaces any error the removal left, so the move alone decides which warning is logged.
  std::filesystem::rename(mPath, aside, error);
  if (error) {
    spdlog::warn("Records file '{}' {}; it could not be kept aside as '{}' ({}). Racing without a best time.",
                 mPath.string(), problem, aside.string(), error.message());
  } else {
    spdlog::warn("Records file '{}' {}; kept aside as '{}'. Racing without a best time.", mPath.string(), problem,
                 aside.string());
  }
}

bool RecordsFile::offer(RaceRecord run) {
  // A tie keeps the older run, and so does a NaN time once there is a best.
  if (mBest && !(run.times.time < mBest->times.time)) {
    return false;
  }
  // Set before writing, since load() ignores a file whose course differs from mCourse.
  run.course = mCourse;
  const ovra::FileStatus written = ovra::writeWholeFile(mPath, serialiseRecord(run));
  if (written != ovra::FileStatus::Ok) {
    spdlog::warn("Records file '{}' {}: the new best time is kept for this session only.", mPath.string(),
                 ovra::fileStatusText(written));
  }
  // Moved only after the run was serialised. This happens after a failed write too, so later runs
  // still have to beat it.
  mBest = std::move(run);
  return true;
}
