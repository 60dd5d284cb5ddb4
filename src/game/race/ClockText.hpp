#pragma once
// A race's times as text, the way the clock and the log show them.

#include <cstdint>
#include <string>

namespace tarvik {

/// "MM:SS:hh"; each field wraps at 100, so the minutes start over after 99.
std::string clockText(double elapsedSeconds);
/// "CC/TT" with the collected count capped at the total; each wraps at 100.
std::string counterText(uint64_t collected, uint64_t total);

} // namespace tarvik
