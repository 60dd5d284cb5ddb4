#pragma once
// Where Dear ImGui's layout and the player's settings are kept: "imgui.ini"
// in the settings folder (the working directory run from the build folder),
// read and written by the program itself rather
// than by Dear ImGui, so that a file that cannot be read or a directory that
// cannot be written costs one clear warning and the defaults, never the game.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

/// Why the bytes of a settings file are not one (binary data, no section),
/// or nothing when they could be. Empty text is a file with nothing in it yet.
std::optional<std::string_view> iniTextProblem(std::string_view bytes);

class IniFile {
public:
  static constexpr const char* kFileName = "imgui.ini";
  /// Far more than any layout needs; a larger file is not ours.
  static constexpr std::size_t kMaxBytes = 1 << 20;

  /// The file `kFileName` in `directory`.
  explicit IniFile(std::filesystem::path directory);

  /// The text to hand to Dear ImGui, or nothing (first run, or a warning said
  /// why the defaults are used). Also finds out whether saving can work.
  std::optional<std::string> load();
  /// Writes the text whole; after the first failure (said once in a warning)
  /// it stops trying.
  void save(std::string_view text);
  bool canSave() const { return mCanSave; }
  const std::filesystem::path& getPath() const { return mPath; }

private:
  void stopSaving(std::string_view why);

  std::filesystem::path mDirectory;
  std::filesystem::path mPath;
  bool mCanSave = true;
};

} // namespace ovra
