/*
 * Turns a driven run into line-based text and back, and keeps the fastest run of one course in its
 * file. serialiseRecord and parseRecord mirror each other, so keys, their order and the number
 * formats have to change in both. Parsing goes through Reader, whose line count ends up in the
 * error text, and stops at the first problem. RecordsFile::load sets two flags that tell offer
 * whether the file on disk may be replaced, so load has to run before the first offer for an
 * existing file to be respected.
 */
#include "game/race/Records.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/WholeFile.hpp"
#include "game/course/Checkpoint.hpp"
#include "game/course/CourseCatalog.hpp"

namespace tarvik {

namespace {

constexpr std::string_view kMagicWord = "TarvikDashRecords";
constexpr std::string_view kVersion = "2";
/// The version that kept the ghost's poses instead of the run's inputs.
constexpr std::string_view kPoseVersion = "1";
// serialiseRecord writes this mark as a literal " R", so the two have to change together.
constexpr std::string_view kRecoverMark = "R";
constexpr std::string_view kMedalKey = "Medal";

/// FNV-1a over 32-bit words.
class Fingerprint {
public:
  // Takes the bytes lowest first by shifting, so the result does not depend on the machine's byte
  // order.
  void add(uint32_t word) {
    for (int byte = 0; byte < 4; ++byte) {
      mHash ^= (word >> (8 * byte)) & 0xffu;
      mHash *= 16777619u;
    }
  }
  uint32_t value() const { return mHash; }

private:
  uint32_t mHash = 2166136261u;
};

// The views point into the caller's text, which must outlive them. Carriage return counts as a
// blank, so lines ending in CR LF split the same way.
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

std::optional<double> number(std::string_view word) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word has to be the number: "1.5x" stops early and is refused, and so are "inf" and
  // "nan", which from_chars accepts.
  if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<uint64_t> count(std::string_view word, int base = 10) {
  uint64_t value = 0;
  // For an unsigned type from_chars takes no minus sign and reports overflow, so "-1" and numbers
  // past 64 bits give nothing.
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
    const std::size_t end = std::min(mText.find('\n', mAt), mText.size());
    const std::string_view line = mText.substr(mAt, end - mAt);
    // Without a final newline this lands one past the size, which is why the end test uses >=.
    mAt = end + 1;
    ++mLine;
    return words(line);
  }
  bool atEnd() {
    // Blank lines at the end are allowed.
    while (mAt < mText.size()) {
      const auto line = next();
      if (line && !line->empty()) {
        return false;
      }
    }
    return true;
  }
  std::unexpected<std::string> fail(std::string_view what) const {
    return std::unexpected(fmt::format("line {}: {}", mLine, what));
  }

private:
  std::string_view mText;
  std::size_t mAt = 0;
  std::size_t mLine = 0;
};

/// The line's words when its first word is `key`.
std::optional<std::vector<std::string_view>> keyed(Reader& reader, std::string_view key) {
  // The line is used up even when the key differs, so a caller cannot try a second key on it.
  auto line = reader.next();
  if (!line || line->empty() || line->front() != key) {
    return std::nullopt;
  }
  line->erase(line->begin());
  return line;
}

} // namespace

std::string recordsFileName(std::string_view course, bool first) {
  return first ? std::string(kRecordsFileName) : fmt::format("records-{}.txt", course);
}

std::string courseRecordsFileName(std::string_view name) {
  return recordsFileName(name, name == defaultCourse().name);
}

uint32_t courseFingerprint(std::span<const Checkpoint> course) {
  Fingerprint fingerprint;
  fingerprint.add(static_cast<uint32_t>(course.size()));
  for (const Checkpoint& checkpoint : course) {
    for (const float coordinate : {checkpoint.position.x, checkpoint.position.y, checkpoint.position.z}) {
      // Rounds to tenths: 12.34 and 12.31 both give 123, while 12.36 gives 124. A smaller move of
      // a checkpoint can therefore leave the fingerprint as it was.
      fingerprint.add(static_cast<uint32_t>(static_cast<int32_t>(std::lround(coordinate * 10.0f))));
    }
  }
  return fingerprint.value();
}

std::string serialiseRecord(const RaceRecord& record) {
  std::string text;
  text.reserve(128 + record.tape.stretches().size() * 16);
  fmt::format_to(std::back_inserter(text), "{} {}\nCourse {:08x}\nTime {:.6f}\nSplits {}", kMagicWord, kVersion,
                 record.course, record.times.time, record.times.splits.size());
  for (const double split : record.times.splits) {
    fmt::format_to(std::back_inserter(text), " {:.6f}", split);
  }
  // A tape whose clock never started writes 2^64 - 1 here, which count reads back and
  // RunTape::assign accepts.
  fmt::format_to(std::back_inserter(text), "\nStart {}\nTape {}\n", record.tape.start(),
                 record.tape.stretches().size());
  // A stretch of 120 steps at steer 0 and spin 256 becomes "120 0 256", with " R" behind it after
  // a recovery.
  for (const TapeStretch& stretch : record.tape.stretches()) {
    fmt::format_to(std::back_inserter(text), "{} {} {}{}\n", stretch.steps, stretch.input.steer, stretch.input.spin,
                   stretch.recover ? " R" : "");
  }
  // Medal::None gets no line: parseRecord then leaves the record's default, which is the same
  // value.
  if (record.medal != Medal::None) {
    fmt::format_to(std::back_inserter(text), "{} {}\n", kMedalKey, medalName(record.medal));
  }
  return text;
}

std::expected<RaceRecord, std::string> parseRecord(std::string_view text) {
  if (text.empty()) {
    return std::unexpected("the file is empty");
  }
  Reader reader(text);
  const auto first = reader.next();
  if (!first || first->size() != 2 || (*first)[0] != kMagicWord) {
    return reader.fail(fmt::format("not \"{} {}\"", kMagicWord, kVersion));
  }
  if ((*first)[1] == kPoseVersion) {
    return reader.fail("written by an earlier version, without the inputs that prove its time");
  }
  if ((*first)[1] != kVersion) {
    return reader.fail(fmt::format("version {} is not {}", (*first)[1], kVersion));
  }
  RaceRecord record;

  const auto course = keyed(reader, "Course");
  const auto courseValue = course && course->size() == 1 ? count((*course)[0], 16) : std::nullopt;
  // count reads 64 bits; a larger value is refused here instead of being cut to 32 bits by the
  // cast below.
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
  // The words still include the number itself: "Splits 2 10.5 21.0" leaves three words for a count
  // of 2.
  if (!splitCount || *splitCount > kMaxSplits || splits->size() != *splitCount + 1) {
    return reader.fail("expected \"Splits\", their number and that many times");
  }
  double previous = 0.0;
  for (std::size_t i = 1; i < splits->size(); ++i) {
    const auto split = number((*splits)[i]);
    // Equal neighbours pass here; impossibleTimes is stricter and wants each split after the one
    // before. The time has to be parsed first, being the upper limit.
    if (!split || *split < previous || *split > record.times.time) {
      return reader.fail("the splits must rise from 0 to the time");
    }
    record.times.splits.push_back(*split);
    previous = *split;
  }

  const auto start = keyed(reader, "Start");
  const auto startValue = start && start->size() == 1 ? count((*start)[0]) : std::nullopt;
  if (!startValue) {
    return reader.fail("expected \"Start\" and the steps before the clock started");
  }
  const auto tape = keyed(reader, "Tape");
  const auto stretchCount = tape && tape->size() == 1 ? count((*tape)[0]) : std::nullopt;
  // A stretch holds at least one step, so a valid tape has no more stretches than kMaxSteps. The
  // limit also bounds the reserve below, whatever number the file gives.
  if (!stretchCount || *stretchCount > RunTape::kMaxSteps) {
    return reader.fail("expected \"Tape\" and its number of lines");
  }
  std::vector<TapeStretch> stretches;
  stretches.reserve(*stretchCount);
  for (uint64_t i = 0; i < *stretchCount; ++i) {
    const auto line = reader.next();
    if (!line) {
      return reader.fail(fmt::format("the tape ends after {} of {} lines", i, *stretchCount));
    }
    const bool recover = line->size() == 4 && (*line)[3] == kRecoverMark;
    if (line->size() != 3 && !recover) {
      return reader.fail("a tape line is its steps, steering and throttle, and R after a recovery");
    }
    const auto steps = count((*line)[0]);
    int steer = 0;
    int spin = 0;
    const auto [steerEnd, steerError] = std::from_chars((*line)[1].data(), (*line)[1].data() + (*line)[1].size(), steer);
    const auto [spinEnd, spinError] = std::from_chars((*line)[2].data(), (*line)[2].data() + (*line)[2].size(), spin);
    // The limits make the narrowing casts below lossless: the steps fit 32 bits, and inputs within
    // 256 either way fit 16. Each number must also use up its whole word.
    if (!steps || *steps == 0 || *steps > RunTape::kMaxSteps || steerError != std::errc() ||
        steerEnd != (*line)[1].data() + (*line)[1].size() || spinError != std::errc() ||
        spinEnd != (*line)[2].data() + (*line)[2].size() || std::abs(steer) > kInputGrid ||
        std::abs(spin) > kInputGrid) {
      return reader.fail(fmt::format("steps from 1 and inputs from -{0} to {0} expected", kInputGrid));
    }
    stretches.push_back({static_cast<uint32_t>(*steps), {static_cast<int16_t>(steer), static_cast<int16_t>(spin)},
                         recover});
  }
  if (!record.tape.assign(std::move(stretches), *startValue)) {
    return reader.fail("the tape is longer than a run can be, or starts the clock after its end");
  }
  // The medal the time earned, when it earned one, after the tape.
  if (auto medal = reader.next(); medal && !medal->empty()) {
    // The medal line has to follow the tape directly: a blank line skips this block, and atEnd
    // then refuses any words that come later.
    const auto parsed = medal->size() == 2 && (*medal)[0] == kMedalKey ? parseMedal((*medal)[1]) : std::nullopt;
    if (!parsed) {
      return reader.fail("unexpected text after the tape");
    }
    record.medal = *parsed;
  }
  if (!reader.atEnd()) {
    return reader.fail("unexpected text after the tape");
  }
  return record;
}

std::optional<RecordSummary> readRecordSummary(const std::filesystem::path& path) {
  const ovra::FileContents contents = ovra::readWholeFile(path, kMaxRecordsBytes);
  if (contents.status != ovra::FileStatus::Ok) {
    return std::nullopt;
  }
  const auto record = parseRecord(contents.bytes);
  if (!record) {
    return std::nullopt;
  }
  return RecordSummary{.course = record->course, .time = record->times.time, .medal = record->medal};
}

const std::optional<RaceRecord>& RecordsFile::load(const RecordCheck& check, std::stop_token stop) {
  // Clears what an earlier load found, so a repeated load judges the file afresh.
  mBest.reset();
  mKeepOut = false;
  mForeign = false;
  const ovra::FileContents contents = ovra::readWholeFile(mPath, kMaxRecordsBytes);
  if (contents.status == ovra::FileStatus::Missing) {
    return mBest;
  }
  if (contents.status == ovra::FileStatus::Unreadable) {
    // Perhaps only for now (permissions, a failing disk): whatever it holds
    // stays as it is.
    mKeepOut = true;
    spdlog::warn("Records file '{}' {}; it is left as it is and no new best time is written to it. Racing without "
                 "a best time.",
                 mPath.string(), ovra::fileStatusText(contents.status));
    return mBest;
  }
  if (contents.status != ovra::FileStatus::Ok) {
    setAside(ovra::fileStatusText(contents.status), ".bad", "Racing without a best time.");
    return mBest;
  }
  auto record = parseRecord(contents.bytes);
  if (!record) {
    setAside(fmt::format("cannot be read ({})", record.error()), ".bad", "Racing without a best time.");
    return mBest;
  }
  // Compared before check runs, so a record of another course is neither replayed nor set aside as
  // untrue.
  if (record->course != mCourse) {
    mForeign = true;
    spdlog::info("Records file '{}' holds the best time of another course: racing without one.", mPath.string());
    return mBest;
  }
  if (check) {
    auto ghost = check(*record);
    // A stop matters only when there is no ghost: a proof that came through still counts. The test
    // has to come before setAside, or a replay cut short would move a file away that nothing has
    // disproved.
    if (!ghost && stop.stop_requested()) {
      // Not proven, not disproven: the file stays as it is.
      mKeepOut = true;
      return mBest;
    }
    if (!ghost) {
      setAside(fmt::format("holds a record that is not true ({})", ghost.error()), ".bad",
               "Racing without a best time.");
      return mBest;
    }
    record->ghost = std::move(*ghost);
  }
  mBest = std::move(*record);
  return mBest;
}

bool RecordsFile::setAside(std::string_view problem, std::string_view suffix, std::string_view outcome) {
  const auto aside = ovra::keepAside(mPath, suffix);
  if (!aside) {
    // The old file still stands at mPath, so offer must not write there.
    mKeepOut = true;
    spdlog::warn("Records file '{}' {}; it could not be kept aside ({}) and is left as it is. {}", mPath.string(),
                 problem, aside.error(), outcome);
    return false;
  }
  spdlog::warn("Records file '{}' {}; kept aside as '{}'. {}", mPath.string(), problem, aside->string(), outcome);
  return true;
}

bool RecordsFile::offer(RaceRecord run) {
  // An equal time does not replace the best, so the run that came first stays. Without a best, the
  // run is taken whatever its time.
  if (mBest && !(run.times.time < mBest->times.time)) {
    return false;
  }
  run.course = mCourse;
  // The other course's file is moved only now, when there is a run to put in its place. If that
  // fails, setAside has set mKeepOut and the write below is skipped.
  if (mForeign && setAside("holds the best time of another course", ".other", "This course's best time goes in its place.")) {
    mForeign = false;
  }
  // Unwritable stands for a write that was not tried, so both cases share one warning.
  const ovra::FileStatus written =
      mKeepOut || mForeign ? ovra::FileStatus::Unwritable : ovra::writeWholeFile(mPath, serialiseRecord(run));
  if (written != ovra::FileStatus::Ok) {
    spdlog::warn("Records file '{}' {}: the new best time is kept for this session only.", mPath.string(),
                 ovra::fileStatusText(written));
  }
  // Taken even when the write failed, so later runs are measured against it and the caller still
  // gets true.
  mBest = std::move(run);
  return true;
}

} // namespace tarvik
