/*
 * Formats a time by cutting it to whole seconds and hundredths, without rounding: 75.5 seconds
 * reads 01:15:50.
 */
#include "game/race/ClockText.hpp"

#include <fmt/format.h>

namespace tarvik {

std::string clockText(double elapsedSeconds) {
  const auto seconds = static_cast<uint64_t>(elapsedSeconds);
  const auto hundredths = static_cast<uint64_t>(elapsedSeconds * 100.0);
  return fmt::format("{:02}:{:02}:{:02}", (seconds / 60) % kTextFieldWrap, (seconds % 60) % kTextFieldWrap,
                     hundredths % kTextFieldWrap);
}

} // namespace tarvik
