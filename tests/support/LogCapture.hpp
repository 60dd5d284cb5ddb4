#pragma once
// Records what the program logs while it is in scope: swaps the default logger
// for one that keeps every line (trace level and up) and restores the old one.

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/callback_sink.h>
#include <spdlog/spdlog.h>

namespace ovra::test {

class LogCapture {
public:
  struct Line {
    spdlog::level::level_enum level;
    std::string text;
  };

  LogCapture() : mPrevious(spdlog::default_logger()) {
    auto sink = std::make_shared<spdlog::sinks::callback_sink_mt>([this](const spdlog::details::log_msg& message) {
      std::lock_guard lock(mMutex);
      mLines.push_back({message.level, std::string(message.payload.data(), message.payload.size())});
    });
    auto logger = std::make_shared<spdlog::logger>("capture", std::move(sink));
    logger->set_level(spdlog::level::trace);
    spdlog::set_default_logger(std::move(logger));
  }
  ~LogCapture() { spdlog::set_default_logger(mPrevious); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> lines() const {
    std::lock_guard lock(mMutex);
    return mLines;
  }

  /// How many lines of this level read exactly this text.
  std::size_t count(spdlog::level::level_enum level, const std::string& text) const {
    std::lock_guard lock(mMutex);
    return std::ranges::count_if(mLines, [&](const Line& line) { return line.level == level && line.text == text; });
  }

  /// How many lines of this level were logged.
  std::size_t count(spdlog::level::level_enum level) const {
    std::lock_guard lock(mMutex);
    return std::ranges::count_if(mLines, [&](const Line& line) { return line.level == level; });
  }

private:
  std::shared_ptr<spdlog::logger> mPrevious;
  mutable std::mutex mMutex;
  std::vector<Line> mLines;
};

} // namespace ovra::test
