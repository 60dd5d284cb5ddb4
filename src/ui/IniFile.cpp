#include "ui/IniFile.hpp"

#include <algorithm>

#include "base/Log.hpp"
#include "base/PlayerFolders.hpp"
#include "base/WholeFile.hpp"

namespace ovra {

std::optional<std::string_view> iniTextProblem(std::string_view bytes) {
  // Text files hold no NUL and few control characters; Dear ImGui writes
  // nothing but printable text, tabs and line ends.
  const bool binary = std::ranges::any_of(bytes, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && c != '\n' && c != '\r' && c != '\t';
  });
  if (binary) {
    return "holds binary data";
  }
  // Every entry sits under a "[Type][Name]" header: text without one at the
  // start of a line is something else.
  const bool blank = bytes.find_first_not_of(" \t\r\n") == std::string_view::npos;
  if (!blank && !bytes.starts_with('[') && bytes.find("\n[") == std::string_view::npos) {
    return "has no settings section";
  }
  return std::nullopt;
}

IniFile::IniFile(std::filesystem::path directory)
    : mDirectory(std::move(directory)), mPath(PlayerFolders::file(mDirectory, kFileName)) {}

std::optional<std::string> IniFile::load() {
  if (!canWriteIn(mDirectory)) {
    stopSaving(mDirectory == "." ? std::string("the working directory cannot be written")
                                 : fmt::format("the folder '{}' cannot be written", mDirectory.string()));
  }
  FileContents contents = readWholeFile(mPath, kMaxBytes);
  switch (contents.status) {
  case FileStatus::Ok: break;
  case FileStatus::Missing: return std::nullopt; // the first run
  case FileStatus::NotAFile:
    // Nothing can be written in its place either.
    spdlog::warn("\"{}\" {}: starting with the default layout and settings.", kFileName,
                 fileStatusText(contents.status));
    stopSaving(fmt::format("\"{}\" {}", kFileName, fileStatusText(contents.status)));
    return std::nullopt;
  default:
    spdlog::warn("\"{}\" {}: starting with the default layout and settings.", kFileName,
                 fileStatusText(contents.status));
    return std::nullopt;
  }
  if (const auto problem = iniTextProblem(contents.bytes)) {
    spdlog::warn("\"{}\" {}: starting with the default layout and settings.", kFileName, *problem);
    return std::nullopt;
  }
  return std::move(contents.bytes);
}

void IniFile::save(std::string_view text) {
  if (!mCanSave) {
    return;
  }
  if (writeWholeFile(mPath, text) != FileStatus::Ok) {
    stopSaving(fmt::format("\"{}\" {}", kFileName, fileStatusText(FileStatus::Unwritable)));
  }
}

void IniFile::stopSaving(std::string_view why) {
  if (mCanSave) {
    spdlog::warn("Settings will not be saved: {}.", why);
  }
  mCanSave = false;
}

} // namespace ovra
