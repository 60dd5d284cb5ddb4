#pragma once
// Logging helpers shared by the whole program: the fatal-error convention and
// the colours the log lines use for error texts, device names and yes/no.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <fmt/color.h>
#include <spdlog/spdlog.h>

namespace ovra {

inline constexpr auto kErrorColour = fmt::rgb(0xDB7093);  // pale violet red
inline constexpr auto kDeviceColour = fmt::rgb(0x6495ED); // cornflower blue
inline constexpr auto kYesColour = fmt::rgb(0x7CFC00);    // lawn green

/// An error text as it appears inside a log line.
template <typename T> auto errorText(const T& text) { return fmt::styled(text, fmt::fg(kErrorColour)); }

/// Set by the first fatal error of the process.
inline std::atomic_flag& fatalReported() {
  static std::atomic_flag reported;
  return reported;
}

/// Logs one critical line and ends the process with status 1. The process
/// ends without tearing down its static objects (std::_Exit, not std::exit):
/// a thread that is still at work, such as the one reading the first course
/// ahead, must not find them destroyed under it.
template <typename... Args>
[[noreturn]] void fatal(spdlog::format_string_t<Args...> format, Args&&... args) {
  // One line only: a second thread failing at the same moment (two pipeline
  // builds of one broken shader) waits for the first to end the process.
  while (fatalReported().test_and_set()) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  spdlog::critical(format, std::forward<Args>(args)...);
  spdlog::default_logger()->flush();
  std::fflush(nullptr);
  std::_Exit(1);
}

/// The value of a fallible set-up step, or the fatal line with its error.
template <typename T> T orFatal(std::expected<T, std::string> result) {
  if (!result) {
    fatal("{}", errorText(result.error()));
  }
  return std::move(*result);
}

/// Sets the default logger's pattern; called once at start-up.
void configureLogging();

} // namespace ovra
