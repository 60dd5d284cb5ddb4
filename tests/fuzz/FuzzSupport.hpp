#pragma once
// Shared by the fuzz targets: typed values taken off the front of an input,
// a scratch file for code that reads from disk, quiet logging and a check
// that turns a broken promise into a crash libFuzzer records.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#define FUZZ_CHECK(condition)                                                                                      \
  do {                                                                                                             \
    if (!(condition)) {                                                                                            \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                          \
      std::abort();                                                                                                \
    }                                                                                                              \
  } while (false)

namespace ovra::fuzz {

/// Reads values off the front of the input; past its end every value is zero.
class Input {
public:
  Input(const std::uint8_t* data, std::size_t size) : mBytes(data, size) {}

  std::uint8_t u8() { return take<std::uint8_t>(); }
  std::int8_t i8() { return take<std::int8_t>(); }
  std::uint16_t u16() { return take<std::uint16_t>(); }
  /// Any bit pattern, so NaNs and infinities too.
  float f32() { return take<float>(); }

  /// Whatever has not been taken yet.
  std::span<const std::uint8_t> rest() const { return mBytes; }

private:
  template <typename T> T take() {
    T value{};
    const std::size_t n = std::min(sizeof(T), mBytes.size());
    std::memcpy(&value, mBytes.data(), n);
    mBytes = mBytes.subspan(n);
    return value;
  }

  std::span<const std::uint8_t> mBytes;
};

/// A file in a private folder of this process, rewritten for every input.
class ScratchFile {
public:
  explicit ScratchFile(std::string_view name)
      : mPath(std::filesystem::temp_directory_path() / ("tarvik-fuzz-" + std::to_string(::getpid())) / name) {
    std::filesystem::create_directories(mPath.parent_path());
  }
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove_all(mPath.parent_path(), ignored);
  }

  const std::filesystem::path& write(std::span<const std::uint8_t> bytes) const {
    std::ofstream(mPath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return mPath;
  }

private:
  std::filesystem::path mPath;
};

/// Errors about bad inputs are expected by the thousand; only a fatal line
/// (which would end the run) is still printed.
inline void quietLogs() { spdlog::set_level(spdlog::level::critical); }

} // namespace ovra::fuzz
