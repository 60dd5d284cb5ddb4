#pragma once
// Small files kept beside the program ("imgui.ini", the records): read whole
// with a size limit, written whole or not at all.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace ovra {

/// Why a file could not be read or written.
enum class FileStatus { Ok, Missing, NotAFile, TooLarge, Unreadable, Unwritable };

/// A sentence for a warning: "is missing", "is not a regular file", ...
std::string_view fileStatusText(FileStatus status);

struct FileContents {
  FileStatus status = FileStatus::Missing;
  std::string bytes; ///< the whole file when `status` is Ok
};

/// Reads the regular file at `path` whole; larger than `maxBytes` is TooLarge.
FileContents readWholeFile(const std::filesystem::path& path, std::size_t maxBytes);

/// Writes `bytes` to "<path>.tmp", flushes it to disk and renames it over
/// `path`, so the file holds either its old or its new contents, never a part.
/// Ok, or Unwritable (nothing changed, the temporary file removed).
FileStatus writeWholeFile(const std::filesystem::path& path, std::string_view bytes);

/// As writeWholeFile, for files that can be made again (caches): the temporary
/// file's name carries the process and a count, so programs writing the same
/// file at once never write into each other's, and nothing is flushed to disk
/// (what a crash leaves half-written, the cache's own checks turn away).
FileStatus writeCacheFile(const std::filesystem::path& path, std::string_view bytes);

/// Moves the file at `path` aside to "<path><suffix>", or "<path><suffix>.2",
/// ".3"... when that name is taken: nothing that exists is ever replaced. The
/// new name, or why the file could not be moved (it is then where it was).
std::expected<std::filesystem::path, std::string> keepAside(const std::filesystem::path& path,
                                                            std::string_view suffix);

/// True when a file can be created in `directory` (tried with a scratch file
/// that is removed again).
bool canWriteIn(const std::filesystem::path& directory);

} // namespace ovra
