#pragma once
// Builds every generated game asset in memory, byte for byte the same on
// every run, and writes them into an assets folder.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace assetgen {

struct GeneratedFile {
  /// Path relative to the assets folder, with forward slashes.
  std::string path;
  std::vector<std::uint8_t> bytes;
};

std::vector<GeneratedFile> generateAssets();

/// Writes the files below `root`, creating folders as needed.
std::expected<void, std::string> writeAssets(const std::filesystem::path& root, std::span<const GeneratedFile> files);

} // namespace assetgen
