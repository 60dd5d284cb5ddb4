#pragma once
// Where the program finds its data and keeps the player's files. Run from its
// build folder (the program with assets/ beside it) everything stays in the
// working directory, as it always has. Installed (bin/<name> with its data in
// share/<name>/), the data is found from the program's own place and the
// player's files go to the folders of the XDG base directory rules, so that
// neither depends on the folder the program was started from.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace ovra {

/// How the program lies on disk.
struct ProgramLayout {
  bool installed = false;
  /// The folder holding assets/: the program's own folder, or share/<name> when installed.
  std::filesystem::path dataFolder;
};

/// The layout of the program whose file is in `programFolder`: a build
/// folder when assets/ is beside it; installed when it is not but
/// ../share/`name`/assets is. Neither, or a folder that is not an absolute
/// path (the program's place unknown), is taken as a build folder: missing
/// assets are then reported by whatever loads them first.
ProgramLayout findProgramLayout(const std::filesystem::path& programFolder, std::string_view name);

/// A file named on the command line, which means the folder the program was
/// started from even after the installed program has moved to its data.
std::filesystem::path fromStartFolder(const std::filesystem::path& file, const std::filesystem::path& startFolder);

/// Where the player's files are kept. The defaults are the build folder's:
/// the working directory, and cache/ in it.
struct PlayerFolders {
  std::filesystem::path config{"."};    ///< settings and the UI's layout ("imgui.ini")
  std::filesystem::path data{"."};      ///< what the player made (the records)
  std::filesystem::path cache{"cache"}; ///< what can be made again; made by its first user (makePlayerFolder)

  /// The file `name` in `folder`: the bare name in the working directory, so
  /// that its messages read as they always have.
  static std::filesystem::path file(const std::filesystem::path& folder, std::string_view name);
};

/// What the XDG base directory rules read from the environment.
struct XdgEnvironment {
  std::string configHome; ///< $XDG_CONFIG_HOME
  std::string dataHome;   ///< $XDG_DATA_HOME
  std::string cacheHome;  ///< $XDG_CACHE_HOME
  std::string home;       ///< $HOME, or the account's home folder when that is unset or relative

  static XdgEnvironment fromProcess();
};

/// The installed program's folders: `name` in $XDG_CONFIG_HOME, $XDG_DATA_HOME
/// and $XDG_CACHE_HOME, each defaulting to ~/.config, ~/.local/share and
/// ~/.cache when unset, empty or relative (the rules ignore relative ones).
/// Fails, saying why, when a default is needed and there is no absolute home.
std::expected<PlayerFolders, std::string> xdgPlayerFolders(const XdgEnvironment& environment, std::string_view name);

/// Creates `folder` and its missing parents with mode 0700, as the XDG rules
/// ask; an existing folder is left as it is. Nothing, or why it could not.
std::expected<void, std::string> makePlayerFolder(const std::filesystem::path& folder);

/// At start: for an installed program, the XDG folders, with the settings and
/// data folders made (a problem is a warning: the files are then not kept);
/// the build folder's otherwise. `startFolder` is where the player's files go
/// when there is no home folder. Logs where they are, once.
PlayerFolders preparePlayerFolders(const ProgramLayout& layout, std::string_view name,
                                   const std::filesystem::path& startFolder);

} // namespace ovra
