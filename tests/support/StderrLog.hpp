#pragma once
// Death tests read the dying process's standard error, while the program logs
// to standard output: tests that check fatal messages send the log there.

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace ovra::test {

inline void logToStderr() {
  if (!spdlog::get("stderr")) {
    spdlog::set_default_logger(spdlog::stderr_color_mt("stderr"));
  }
}

} // namespace ovra::test
