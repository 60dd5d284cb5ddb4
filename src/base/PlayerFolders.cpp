/*
 * Tells a build folder from an installed program, then settles where the player's files go.
 * findProgramLayout() supplies the layout that preparePlayerFolders() acts on: only an installed
 * program has its XDG variables resolved and its folders made. Failures along the way become
 * warnings and a usable set of paths is still returned, so start-up goes on.
 */
#include "base/PlayerFolders.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Log.hpp"

namespace ovra {

namespace {

/// The folder of one XDG variable: its value when absolute, else `fallback`
/// below the home folder.
std::expected<std::filesystem::path, std::string> xdgFolder(std::string_view variable, const std::string& value,
                                                            const std::string& home, std::string_view fallback) {
  const std::filesystem::path set(value);
  // An empty path is not absolute, so an unset or empty variable takes the default just as a
  // relative one does. The home folder is checked only after this, and a missing home does no harm
  // when all three variables are absolute.
  if (set.is_absolute()) {
    return set;
  }
  const std::filesystem::path homeFolder(home);
  if (!homeFolder.is_absolute()) {
    return std::unexpected(fmt::format("no home folder for the default of ${} ($HOME {})", variable,
                                       home.empty() ? "is not set" : "is not an absolute path"));
  }
  return homeFolder / fallback;
}

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

/// The account's home folder from the password database, or nothing.
std::string accountHome() {
  // sysconf gives -1 when the system names no limit, hence the fixed size in its place.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is reported as success with a null result, so both are tested. The
  // entry's strings live in the local buffer; returning std::string copies the folder out before
  // the buffer goes.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return "";
  }
  return found->pw_dir;
}

/// A folder as the log names it: whole, without "." or "..".
std::string shownFolder(const std::filesystem::path& folder) {
  std::error_code error;
  // The weak form accepts a path whose last parts do not exist yet, such as a folder that could
  // not be made.
  const std::filesystem::path whole = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, error), error);
  return error ? folder.string() : whole.string();
}

} // namespace

ProgramLayout findProgramLayout(const std::filesystem::path& programFolder, std::string_view name) {
  // A folder that is not whole (the program's place unknown) would be
  // looked for from the working directory instead.
  if (!programFolder.is_absolute()) {
    return {false, programFolder};
  }
  std::error_code error;
  // Tried first, so assets beside the program win even when a share folder exists too. The
  // error_code overload makes an unreadable place count as absent instead of throwing.
  if (std::filesystem::is_directory(programFolder / "assets", error)) {
    return {false, programFolder};
  }
  // A program in /usr/bin looks in /usr/share/name.
  const std::filesystem::path shared = programFolder.parent_path() / "share" / name;
  if (std::filesystem::is_directory(shared / "assets", error)) {
    return {true, shared.lexically_normal()};
  }
  return {false, programFolder};
}

std::filesystem::path fromStartFolder(const std::filesystem::path& file, const std::filesystem::path& startFolder) {
  return file.is_absolute() ? file : startFolder / file;
}

std::filesystem::path PlayerFolders::file(const std::filesystem::path& folder, std::string_view name) {
  // Normalising turns "./imgui.ini" into "imgui.ini".
  return (folder / name).lexically_normal();
}

XdgEnvironment XdgEnvironment::fromProcess() {
  XdgEnvironment environment{environmentValue("XDG_CONFIG_HOME"), environmentValue("XDG_DATA_HOME"),
                             environmentValue("XDG_CACHE_HOME"), environmentValue("HOME")};
  // The password database is asked only when $HOME is unusable. It may have no answer either,
  // leaving home empty for xdgFolder() to report if a default is needed.
  if (!std::filesystem::path(environment.home).is_absolute()) {
    environment.home = accountHome();
  }
  return environment;
}

std::expected<PlayerFolders, std::string> xdgPlayerFolders(const XdgEnvironment& environment, std::string_view name) {
  const auto config = xdgFolder("XDG_CONFIG_HOME", environment.configHome, environment.home, ".config");
  const auto data = xdgFolder("XDG_DATA_HOME", environment.dataHome, environment.home, ".local/share");
  const auto cache = xdgFolder("XDG_CACHE_HOME", environment.cacheHome, environment.home, ".cache");
  // Each result must hold a value before the dereferences below; the first failure is the one
  // reported.
  for (const auto* folder : {&config, &data, &cache}) {
    if (!*folder) {
      return std::unexpected(folder->error());
    }
  }
  return PlayerFolders{*config / name, *data / name, *cache / name};
}

std::expected<void, std::string> makePlayerFolder(const std::filesystem::path& folder) {
  // Parents first, each made private as the rules ask; one that exists
  // already (made by another program meanwhile, say) is left as it is.
  std::filesystem::path made;
  // The path grows by one part per pass: for /home/me/.config that is /, /home, /home/me, then the
  // whole. Parents have to exist before mkdir can make the next.
  for (const auto& part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
      return std::unexpected(fmt::format("'{}': {}", made.string(), std::generic_category().message(errno)));
    }
  }
  std::error_code error;
  // EEXIST is also what mkdir gives for a plain file of that name, so the loop can pass without a
  // folder being there.
  if (!std::filesystem::is_directory(folder, error)) {
    return std::unexpected(fmt::format("'{}': {}", folder.string(), std::generic_category().message(ENOTDIR)));
  }
  return {};
}

PlayerFolders preparePlayerFolders(const ProgramLayout& layout, std::string_view name,
                                   const std::filesystem::path& startFolder) {
  // The defaults stand for a build folder, where nothing needs making.
  PlayerFolders folders;
  if (layout.installed) {
    if (auto xdg = xdgPlayerFolders(XdgEnvironment::fromProcess(), name)) {
      folders = std::move(*xdg);
    } else {
      spdlog::warn("Player files: {}; keeping them in the folder the game was started from.", xdg.error());
      // These are set explicitly because the defaults are relative to the working directory, which
      // for an installed program may no longer be the start folder.
      folders = {startFolder, startFolder, startFolder / "cache"};
    }
    for (const auto* folder : {&folders.config, &folders.data}) {
      // A folder that cannot be made keeps its path, and the other one is still attempted.
      if (const auto made = makePlayerFolder(*folder); !made) {
        spdlog::warn("Player files: cannot make the folder {}.", made.error());
      }
    }
  }
  spdlog::info("Player files: settings in {}, records in {}", shownFolder(folders.config), shownFolder(folders.data));
  return folders;
}

} // namespace ovra
