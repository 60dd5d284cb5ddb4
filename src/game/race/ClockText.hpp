#pragma once
// The race's time as the player reads it, in the clock, the menu, the finish
// panel and the command line alike.

#include <cstdint>
#include <string>

namespace tarvik {

/// Where each field of the clock and of the checkpoint counter starts over.
inline constexpr uint64_t kTextFieldWrap = 100;

/// "MM:SS:hh"; each field wraps at 100, so the minutes start over after 99.
std::string clockText(double elapsedSeconds);

} // namespace tarvik
