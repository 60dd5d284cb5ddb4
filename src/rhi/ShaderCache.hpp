#pragma once
// Compiled SPIR-V kept between runs, one file per compile in
// "<cache folder>/shaders/<key>.spv", so a second start need not run shaderc.
//
// The key is the SHA-256 of everything that decides the compile's output: the
// stage's text, the text of every file it includes (followed recursively), the
// stage, the compile options with the world's constants, and the compiler's
// identity (the shaderc library's file and its SPIR-V version). Change any of
// them and the key changes, so a stale entry is never found; entries nobody
// asks for any more are left alone (they are small). The graphics driver is
// not part of the key: SPIR-V does not depend on it (the pipeline cache's
// header check covers the driver).
//
// An entry file: magic "TDSHADER", format version, the key, the payload's size,
// the payload's SHA-256, then the SPIR-V words (all numbers little-endian). A
// file that fails any check is reported, compiled afresh and written again.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rhi/ShaderInfo.hpp"

namespace ovra::rhi {

inline constexpr std::string_view kShaderCacheMagic = "TDSHADER";
inline constexpr uint32_t kShaderCacheFormat = 1;

/// The options tryCompileToSpirv compiles `source` as `info`'s stage with
/// (kind, language, target, entry point, the world's constants as macros),
/// as text for the key.
std::string shaderCompileOptionsText(const ShaderInfo& info, std::string_view source);

/// The names of the `#include "name"` (or `<name>`) lines of a source, in order.
/// Lines inside comments or skipped `#if` blocks count too: the set may only be
/// larger than what the compile reads, never smaller.
std::vector<std::string> shaderIncludeNames(std::string_view source);

/// What a compile's key is made of besides the files.
struct ShaderKeyInputs {
  std::string_view options;  ///< shaderCompileOptionsText: stage, language, target, world constants
  std::string_view compiler; ///< shaderCompilerIdentity
};

/// The key (64 hexadecimal digits) of compiling `source` as `info`'s stage,
/// includes read beside `info.filePath` as the compiler would; an include that
/// cannot be read is keyed as missing (the compile then fails as it would
/// without a cache).
std::string shaderCacheKey(const ShaderInfo& info, std::string_view source, const ShaderKeyInputs& inputs);

/// The shaderc library this program runs with: its file, size and time, and
/// the SPIR-V version it emits. A new shaderc (and glslang inside it) keys
/// every compile afresh.
const std::string& shaderCompilerIdentity();

/// An entry file's bytes.
std::string encodeShaderCacheEntry(std::string_view key, std::span<const uint32_t> code);
/// The SPIR-V of an entry file, or what is wrong with it (for the warning).
std::expected<std::vector<uint32_t>, std::string> decodeShaderCacheEntry(std::string_view bytes,
                                                                        std::string_view key);

/// The cache folder's shader entries; safe to use from the threads that
/// build pipelines and compile their stages side by side.
class ShaderCache {
public:
  /// Entries go under `cacheFolder`/shaders, made when first written.
  explicit ShaderCache(std::filesystem::path cacheFolder);

  /// The entry's SPIR-V, or none when there is no entry or it is broken
  /// (a warning names the file).
  std::optional<std::vector<uint32_t>> load(std::string_view key);
  /// Writes the entry whole or not at all; a failure is a warning, once.
  void store(std::string_view key, std::span<const uint32_t> code);

  std::filesystem::path entryPath(std::string_view key) const;
  const std::filesystem::path& getFolder() const { return mFolder; }

  /// The entry's SPIR-V when there is a good one, else what `compile` gives,
  /// stored when it succeeds. Pipelines built side by side that ask for the
  /// same key at once share one load or compile: the first does it, the
  /// others wait for it and count as taken from the cache, as they would
  /// have been one after another.
  std::expected<std::vector<uint32_t>, std::string>
  loadOrCompile(const std::string& key,
                const std::function<std::expected<std::vector<uint32_t>, std::string>()>& compile);

  /// Stages compiled and stages taken from the cache so far.
  int compiledCount() const { return mCompiled; }
  int loadedCount() const { return mLoaded; }
  void countCompiled() { ++mCompiled; }

private:
  using Outcome = std::expected<std::vector<uint32_t>, std::string>;

  std::filesystem::path mFolder;
  std::mutex mInFlightMutex;
  std::unordered_map<std::string, std::shared_future<Outcome>> mInFlight; ///< keys being loaded or compiled
  std::atomic<int> mCompiled{0};
  std::atomic<int> mLoaded{0};
  std::atomic<bool> mWriteWarned{false};
};

} // namespace ovra::rhi
