#include "game/race/ClockText.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace tarvik {

namespace {
/// Each field of the clock and the counter has two digits.
constexpr uint64_t kFieldWrap = 100;
} // namespace

std::string clockText(double elapsedSeconds) {
  const auto seconds = static_cast<uint64_t>(elapsedSeconds);
  const auto hundredths = static_cast<uint64_t>(elapsedSeconds * 100.0);
  return fmt::format("{:02}:{:02}:{:02}", (seconds / 60) % kFieldWrap, (seconds % 60) % kFieldWrap,
                     hundredths % kFieldWrap);
}

std::string counterText(uint64_t collected, uint64_t total) {
  return fmt::format("{:02}/{:02}", std::min(collected, total) % kFieldWrap, total % kFieldWrap);
}

} // namespace tarvik
