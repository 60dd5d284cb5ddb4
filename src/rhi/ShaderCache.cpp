/*
 * Saves compile time by storing SPIR-V in files named by a hash of the compile's inputs. A caller
 * first builds the key from the source, its includes, the options and the compiler's identity,
 * then asks loadOrCompile, which joins a request already running for that key or else tries the
 * file, and compiles and stores on a miss. Threads share the map of running requests under a
 * mutex, and the counters and the warning flag as atomics. The entry encoder and decoder must
 * agree on the layout byte for byte.
 */
#include "rhi/ShaderCache.hpp"

#include <cstring>
#include <set>
#include <system_error>

#include <dlfcn.h>
#include <fmt/format.h>

#include "base/Log.hpp"
#include "base/Sha256.hpp"
#include "base/WholeFile.hpp"

namespace ovra::rhi {

namespace {
constexpr std::string_view kEntryExtension = ".spv";
constexpr std::string_view kEntriesFolder = "shaders";
// Far above any shader of ours; a larger file is not read.
constexpr size_t kMaxEntryBytes = 16u << 20;
constexpr size_t kKeyLength = 64; // hexadecimal SHA-256
// 8 + 4 + 4 + 64 + 8 + 32 = 120 bytes: format at 8, key length at 12, key at 16, payload size at
// 80, checksum at 88, payload from 120 on.
constexpr size_t kHeaderBytes = kShaderCacheMagic.size() + 4 + 4 + kKeyLength + 8 + 32;

// The label "entry" with the text "main" is hashed as "entry:4:main".
void feed(Sha256& hash, std::string_view label, std::string_view text) {
  // Lengths keep the fields apart: no two different sets of fields read the same.
  hash.update(fmt::format("{}:{}:", label, text.size()));
  hash.update(text);
}

void putU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out += static_cast<char>(value >> (8 * i));
  }
}
void putU64(std::string& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) {
    out += static_cast<char>(value >> (8 * i));
  }
}
uint64_t getLe(std::string_view bytes, size_t at, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) {
    value |= uint64_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
  }
  return value;
}

// A view of the words' own memory, not a copy: it is valid only while `code` is.
std::string_view payloadOf(std::span<const uint32_t> code) {
  return {reinterpret_cast<const char*>(code.data()), code.size_bytes()};
}
} // namespace

// Scans line by line without preprocessing. Both `#include "a.glsl"` and ` #  include <a.glsl>`
// give a.glsl; a line without a closing mark gives nothing.
std::vector<std::string> shaderIncludeNames(std::string_view source) {
  constexpr std::string_view kBlanks = " \t";
  constexpr std::string_view kDirective = "include";
  std::vector<std::string> names;
  size_t lineStart = 0;
  while (lineStart < source.size()) {
    size_t lineEnd = source.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) {
      lineEnd = source.size();
    }
    std::string_view line = source.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;

    // On a line of blanks alone the search returns npos, which std::min turns into the line's
    // size, so the line becomes empty.
    const auto skipBlanks = [&] { line.remove_prefix(std::min(line.find_first_not_of(kBlanks), line.size())); };
    skipBlanks();
    if (!line.starts_with('#')) {
      continue;
    }
    line.remove_prefix(1);
    skipBlanks();
    if (!line.starts_with(kDirective)) {
      continue;
    }
    line.remove_prefix(kDirective.size());
    skipBlanks();
    // Also turns away longer words that begin with the directive, such as `#includes`.
    if (line.empty() || (line.front() != '"' && line.front() != '<')) {
      continue;
    }
    const char close = line.front() == '"' ? '"' : '>';
    // Starts at 1 so that an opening quote is not taken for its own closing one. For "a.h" in
    // quotes, end is 4 and the name is the 3 characters from 1.
    const size_t end = line.find(close, 1);
    if (end != std::string_view::npos) {
      names.emplace_back(line.substr(1, end - 1));
    }
  }
  return names;
}

// Labels, order and fields all enter the hash, so altering any of them gives every shader a new
// key. The file path is hashed too: equal text in two files has two keys.
std::string shaderCacheKey(const ShaderInfo& info, std::string_view source, const ShaderKeyInputs& inputs) {
  Sha256 hash;
  feed(hash, "format", std::to_string(kShaderCacheFormat));
  feed(hash, "compiler", inputs.compiler);
  feed(hash, "options", inputs.options);
  feed(hash, "stage", vk::to_string(info.stage));
  feed(hash, "entry", info.entryPoint);
  feed(hash, "file", info.filePath);
  feed(hash, "source", source);

  // Includes are named relative to the stage's folder wherever they appear,
  // as the compiler resolves them; each file is keyed once, in the order of
  // its first mention.
  const std::filesystem::path folder = std::filesystem::path(info.filePath).parent_path();
  std::set<std::string> seen;
  std::vector<std::string> pending;
  const auto mention = [&](std::string_view text) {
    const auto names = shaderIncludeNames(text);
    // Reversed onto the stack, so the first name is taken first.
    pending.insert(pending.end(), names.rbegin(), names.rend());
  };
  mention(source);
  // Walks the includes depth first. If the source names a and b, and a names c, the order is a, c,
  // b.
  while (!pending.empty()) {
    const std::string name = std::move(pending.back());
    pending.pop_back();
    const auto path = resolveShaderInclude(folder, name);
    if (!path) {
      // A name the resolver rejects still enters the key, but no file is read for it.
      feed(hash, "refused", name);
      continue;
    }
    // Besides saving work, this ends the walk when files include each other in a circle.
    if (!seen.insert(path->string()).second) {
      continue;
    }
    const auto text = tryReadShaderSource(path->string());
    // The two labels give a file that appears later a different key from when it was absent.
    feed(hash, text ? "include" : "missing", name);
    if (text) {
      feed(hash, "text", *text);
      mention(*text);
    }
  }
  const Sha256::Digest digest = hash.finish();
  return toHex(digest.data(), digest.size());
}

const std::string& shaderCompilerIdentity() {
  // A function-local static: computed once, on first use, even when several threads ask together.
  static const std::string identity = [] {
    unsigned version = 0;
    unsigned revision = 0;
    shaderc_get_spv_version(&version, &revision);
    std::string text = fmt::format("spirv {:#x}.{}", version, revision);
    Dl_info library{};
    // Finds the library file through the address of one of its functions.
    if (dladdr(reinterpret_cast<const void*>(&shaderc_compile_into_spv), &library) != 0 &&
        library.dli_fname != nullptr) {
      std::error_code error;
      // Follows symbolic links to the real file. The error_code overloads keep a failed lookup
      // from throwing, and the lookups after a failure are skipped.
      const auto file = std::filesystem::canonical(library.dli_fname, error);
      const auto size = error ? 0 : std::filesystem::file_size(file, error);
      const auto time = error ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(file, error);
      text += fmt::format(" {} {} {}", file.string(), size, time.time_since_epoch().count());
    }
    return text;
  }();
  return identity;
}

std::string encodeShaderCacheEntry(std::string_view key, std::span<const uint32_t> code) {
  const std::string_view payload = payloadOf(code);
  const Sha256::Digest checksum = Sha256::of(payload);
  std::string out;
  out.reserve(kHeaderBytes + payload.size());
  out += kShaderCacheMagic;
  putU32(out, kShaderCacheFormat);
  putU32(out, static_cast<uint32_t>(key.size()));
  out += key;
  putU64(out, payload.size());
  out.append(reinterpret_cast<const char*>(checksum.data()), checksum.size());
  out += payload;
  return out;
}

std::expected<std::vector<uint32_t>, std::string> decodeShaderCacheEntry(std::string_view bytes,
                                                                        std::string_view key) {
  if (bytes.size() < kShaderCacheMagic.size() || !bytes.starts_with(kShaderCacheMagic)) {
    return std::unexpected("it is not a shader cache entry (wrong magic)");
  }
  size_t at = kShaderCacheMagic.size();
  if (bytes.size() < at + 8) {
    return std::unexpected("its header is cut short");
  }
  const uint64_t format = getLe(bytes, at, 4);
  // Tested before the full header length, so an entry of another format is named as that even if
  // its header is shorter.
  if (format != kShaderCacheFormat) {
    return std::unexpected(fmt::format("its format {} is not {}", format, kShaderCacheFormat));
  }
  const uint64_t keyLength = getLe(bytes, at + 4, 4);
  at += 8;
  // From here on all 120 header bytes are known to exist, so the reads below need no further
  // checks.
  if (keyLength != kKeyLength || bytes.size() < kHeaderBytes) {
    return std::unexpected("its header is cut short");
  }
  // Catches an entry file that was renamed or copied to another key's name.
  if (bytes.substr(at, keyLength) != key) {
    return std::unexpected("it holds another key");
  }
  at += keyLength;
  const uint64_t size = getLe(bytes, at, 8);
  at += 8;
  const std::string_view checksum = bytes.substr(at, 32);
  at += 32;
  // `at` is now 120, no more than the file's size, so the subtraction cannot wrap.
  if (size != bytes.size() - at) {
    return std::unexpected(fmt::format("its payload has {} bytes, not the {} its header says", bytes.size() - at, size));
  }
  // SPIR-V is a stream of 4-byte words: 8 bytes pass, 10 or none do not.
  if (size == 0 || size % sizeof(uint32_t) != 0) {
    return std::unexpected(fmt::format("its payload of {} bytes is no SPIR-V", size));
  }
  const std::string_view payload = bytes.substr(at);
  const Sha256::Digest digest = Sha256::of(payload);
  if (std::memcmp(digest.data(), checksum.data(), digest.size()) != 0) {
    return std::unexpected("its checksum does not match");
  }
  std::vector<uint32_t> code(size / sizeof(uint32_t));
  // Copied rather than cast, because the payload inside the file's bytes need not be aligned for
  // uint32_t.
  std::memcpy(code.data(), payload.data(), size);
  return code;
}

ShaderCache::ShaderCache(std::filesystem::path cacheFolder) : mFolder(std::move(cacheFolder) / kEntriesFolder) {}

std::filesystem::path ShaderCache::entryPath(std::string_view key) const {
  return mFolder / fmt::format("{}{}", key, kEntryExtension);
}

std::expected<std::vector<uint32_t>, std::string>
ShaderCache::loadOrCompile(const std::string& key, const std::function<Outcome()>& compile) {
  std::promise<Outcome> mine;
  std::shared_future<Outcome> theirs;
  {
    // Held just to look up or register the key, not during the load or compile, so other keys
    // proceed side by side.
    const std::lock_guard lock(mInFlightMutex);
    if (const auto found = mInFlight.find(key); found != mInFlight.end()) {
      // Copies the shared future, which stays usable after the first thread erases the map entry.
      theirs = found->second;
    } else {
      mInFlight.emplace(key, mine.get_future().share());
    }
  }
  if (theirs.valid()) {
    // Blocks until the first thread sets its outcome. A failed compile is handed to the waiters as
    // well, but not counted as loaded.
    Outcome outcome = theirs.get();
    if (outcome) {
      ++mLoaded;
    }
    return outcome;
  }
  Outcome outcome;
  if (auto cached = load(key)) {
    outcome = std::move(*cached);
  } else {
    outcome = compile();
    if (outcome) {
      countCompiled();
      // Stored before the key is erased below, so a later request finds either the running one or
      // the written file. Failures are not stored: the next request after this one compiles again.
      store(key, *outcome);
    }
  }
  mine.set_value(outcome);
  const std::lock_guard lock(mInFlightMutex);
  mInFlight.erase(key);
  return outcome;
}

std::optional<std::vector<uint32_t>> ShaderCache::load(std::string_view key) {
  const std::filesystem::path path = entryPath(key);
  const FileContents file = readWholeFile(path, kMaxEntryBytes);
  // The ordinary case on a first run, so it gives no warning.
  if (file.status == FileStatus::Missing) {
    return std::nullopt;
  }
  if (file.status != FileStatus::Ok) {
    spdlog::warn("Shader cache file '{}' {}: compiling the shader again.", path.string(),
                 fileStatusText(file.status));
    return std::nullopt;
  }
  auto code = decodeShaderCacheEntry(file.bytes, key);
  if (!code) {
    spdlog::warn("Shader cache file '{}' is broken ({}): compiling the shader again.", path.string(), code.error());
    return std::nullopt;
  }
  // Counted here, which is why loadOrCompile adds nothing itself when the file was good.
  ++mLoaded;
  return std::move(*code);
}

void ShaderCache::store(std::string_view key, std::span<const uint32_t> code) {
  std::error_code error;
  // An existing folder is no error.
  std::filesystem::create_directories(mFolder, error);
  const std::filesystem::path path = entryPath(key);
  if (error || writeCacheFile(path, encodeShaderCacheEntry(key, code)) != FileStatus::Ok) {
    // exchange returns the previous value, so of several threads failing at once just one warns.
    if (!mWriteWarned.exchange(true)) {
      spdlog::warn("Shader cache file '{}' cannot be written: shaders will be compiled again at the next start.",
                   path.string());
    }
  }
}

} // namespace ovra::rhi
