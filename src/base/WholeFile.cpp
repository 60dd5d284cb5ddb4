/*
 * Reads and replaces whole files through POSIX calls, reporting failures as a status or a message.
 * Both writers fill a temporary file next to the target and rename it into place, so a reader
 * finds either the old contents or the new; on failure they remove the temporary file.
 * writeWholeFile also flushes the file and its folder, which writeCacheFile leaves out. keepAside
 * moves a file to a free name without replacing anything. Descriptor closes the file on every
 * early return.
 */
#include "base/WholeFile.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

namespace ovra {

namespace {

/// Closes a POSIX file descriptor when it goes.
class Descriptor {
public:
  explicit Descriptor(int fd) : mFd(fd) {}
  ~Descriptor() {
    if (mFd >= 0) {
      ::close(mFd);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return mFd; }
  /// Closes now; false when closing reported an error (a late write failure).
  bool close() {
    const int fd = mFd;
    // Cleared before closing, so that the destructor does not close the number a second time, when
    // it may already belong to another file.
    mFd = -1;
    return ::close(fd) == 0;
  }

private:
  int mFd;
};

// write may take only part of the bytes or be interrupted by a signal before taking any; the loop
// goes on with the rest until nothing is left or a real error comes.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

/// Makes a rename in the folder of `path` durable: the folder's entry is
/// flushed as the file's contents were.
void syncFolderOf(const std::filesystem::path& path) {
  // A bare name such as "imgui.ini" has no parent path, and its folder is the current one.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) {
    ::fsync(directory.get());
  }
}

/// Renames without replacing: EEXIST when `to` is taken.
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  // Only these two errors mean that the flag is not supported. Any other, EEXIST included, is the
  // answer itself and goes to the caller.
  if (errno != EINVAL && errno != ENOSYS) {
    return errno;
  }
  // A file system without the flag: a hard link fails on a taken name too.
  if (::link(from.c_str(), to.c_str()) != 0) {
    return errno;
  }
  ::unlink(from.c_str());
  return 0;
}

} // namespace

std::string_view fileStatusText(FileStatus status) {
  switch (status) {
  case FileStatus::Ok:
    return "is fine";
  case FileStatus::Missing:
    return "is missing";
  case FileStatus::NotAFile:
    return "is not a regular file";
  case FileStatus::TooLarge:
    return "is too large";
  case FileStatus::Unreadable:
    return "cannot be read";
  case FileStatus::Unwritable:
    return "cannot be written";
  }
  return "cannot be used";
}

FileContents readWholeFile(const std::filesystem::path& path, std::size_t maxBytes) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) {
    return {FileStatus::Missing, {}};
  }
  // Checked before opening, as opening a named pipe for reading would block until something opened
  // it for writing.
  if (!std::filesystem::is_regular_file(status)) {
    return {FileStatus::NotAFile, {}};
  }
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    return {FileStatus::Unreadable, {}};
  }
  FileContents contents{FileStatus::Ok, {}};
  char chunk[16384];
  for (;;) {
    const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return {FileStatus::Unreadable, {}};
    }
    if (got == 0) {
      break;
    }
    // The limit is applied to the bytes actually read and before they are appended, so a file that
    // grows meanwhile is still caught. With maxBytes 10, a file of 10 bytes is Ok and one of 11 is
    // TooLarge.
    if (contents.bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
      return {FileStatus::TooLarge, {}};
    }
    contents.bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return contents;
}

FileStatus writeWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path temporary = path;
  // The temporary file stays in the target's folder because rename cannot cross file systems.
  temporary += ".tmp";
  Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (file.get() < 0) {
    return FileStatus::Unwritable;
  }
  // Flushed before the rename; otherwise a crash could leave the new name on contents that never
  // reached the disk.
  const bool written = writeAll(file.get(), bytes) && ::fsync(file.get()) == 0;
  // close comes first so that it runs even after a failed write, and the rename is reached only
  // when both writing and closing succeeded.
  if (!file.close() || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return FileStatus::Unwritable;
  }
  syncFolderOf(path);
  return FileStatus::Ok;
}

FileStatus writeCacheFile(const std::filesystem::path& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temporary = path;
  // The process id separates programs and the counter separates calls within one: process 412
  // writes "<path>.412-0.tmp", then "<path>.412-1.tmp". O_EXCL below refuses a name that already
  // exists.
  temporary += fmt::format(".{}-{}.tmp", ::getpid(), counter.fetch_add(1));
  Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (file.get() < 0) {
    return FileStatus::Unwritable;
  }
  const bool written = writeAll(file.get(), bytes);
  if (!file.close() || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return FileStatus::Unwritable;
  }
  return FileStatus::Ok;
}

std::expected<std::filesystem::path, std::string> keepAside(const std::filesystem::path& path,
                                                            std::string_view suffix) {
  constexpr int kMaxNumber = 9999;
  for (int number = 1; number <= kMaxNumber; ++number) {
    std::filesystem::path aside = path;
    aside += suffix;
    // The first try carries the suffix alone; numbering starts at ".2" and ends at ".9999".
    if (number > 1) {
      aside += "." + std::to_string(number);
    }
    // Testing the name and taking it are one step, so a file that appears in between cannot be
    // overwritten.
    const int error = renameNoReplace(path, aside);
    if (error == 0) {
      syncFolderOf(aside);
      return aside;
    }
    // Only a taken name is worth another try; other errors end the search with the system's
    // message.
    if (error != EEXIST) {
      return std::unexpected(std::generic_category().message(error));
    }
  }
  return std::unexpected("every name to keep it under is taken");
}

bool canWriteIn(const std::filesystem::path& directory) {
  const std::filesystem::path probe = directory / ".tarvik-write-check";
  Descriptor file(::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (file.get() < 0) {
    return false;
  }
  // A byte is written as well, since a full disk may still allow an empty file to be created.
  const bool written = writeAll(file.get(), "x");
  file.close();
  std::error_code ignored;
  std::filesystem::remove(probe, ignored);
  return written;
}

} // namespace ovra
