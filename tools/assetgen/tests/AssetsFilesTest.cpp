/*
 * Checks the asset generator end to end by comparing three views of its output: the file list
 * compiled in from the build, the files generated in this process, and what the separate
 * executable writes to disk. Lists are compared as sorted relative paths, contents byte for byte.
 * The last test covers the failure paths of both the library call and the program.
 */
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace assetgen::test {
namespace {

std::vector<std::string> declaredFiles() {
  std::vector<std::string> files;
  std::stringstream list(ASSETGEN_FILE_LIST);
  for (std::string item; std::getline(list, item, ',');) {
    files.push_back(item);
  }
  // Sorted because the callers compare whole vectors, so order must not matter.
  std::ranges::sort(files);
  return files;
}

std::vector<std::string> filesBelow(const std::filesystem::path& root) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      // Relative with forward slashes, the form the declared list uses; directories themselves are
      // skipped.
      files.push_back(entry.path().lexically_relative(root).generic_string());
    }
  }
  std::ranges::sort(files);
  return files;
}

// A file that cannot be opened yields an empty vector rather than an error, so callers establish
// first that the file exists.
std::vector<char> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Generated once on first use and shared by the tests.
const std::vector<GeneratedFile>& generatedFiles() {
  static const std::vector<GeneratedFile> files = generateAssets();
  return files;
}

TEST(AssetsFiles, GeneratorMakesExactlyTheFilesTheBuildDeclares) {
  // The build lists the outputs of the generation step; a file missing from
  // that list would never be regenerated, a listed one never written would
  // make the step run on every build.
  std::vector<std::string> generated;
  for (const GeneratedFile& file : generatedFiles()) {
    EXPECT_FALSE(file.bytes.empty()) << file.path;
    generated.push_back(file.path);
  }
  std::ranges::sort(generated);
  EXPECT_EQ(generated, declaredFiles());
}

TEST(AssetsFiles, TwoRunsOfTheProgramWriteIdenticalBytes) {
  const std::filesystem::path first = makeTempDir("run-a");
  const std::filesystem::path second = makeTempDir("run-b");
  ASSERT_EQ(std::system((std::string(ASSETGEN_EXECUTABLE) + " " + first.string()).c_str()), 0);
  ASSERT_EQ(std::system((std::string(ASSETGEN_EXECUTABLE) + " " + second.string()).c_str()), 0);

  const std::vector<std::string> files = filesBelow(first);
  ASSERT_EQ(files, declaredFiles());
  ASSERT_EQ(filesBelow(second), files);
  for (const std::string& file : files) {
    EXPECT_EQ(readFile(first / file), readFile(second / file)) << file;
  }
  // And the program writes what the library generates in this process, which
  // is also what the build put into its assets folder.
  for (const GeneratedFile& file : generatedFiles()) {
    const std::vector<char> onDisk = readFile(first / file.path);
    // The cast matters where char is signed: byte 0x89 would read as -119 and never equal 137.
    EXPECT_TRUE(std::ranges::equal(onDisk, file.bytes, [](char a, std::uint8_t b) {
      return static_cast<std::uint8_t>(a) == b;
    })) << file.path;
    EXPECT_EQ(assetBytes(file.path), file.bytes) << file.path;
  }
}

TEST(AssetsFiles, ProgramReportsAnUnwritableTarget) {
  const std::filesystem::path dir = makeTempDir("blocked");
  const std::filesystem::path blocker = dir / "not-a-folder";
  // The temporary stream closes at the end of this statement, leaving a regular file where the
  // output folder should go.
  std::ofstream(blocker) << "x";
  const std::vector<GeneratedFile> one{{"textures/x.png", {1, 2, 3}}};
  const auto result = writeAssets(blocker, one);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("not-a-folder"), std::string::npos) << result.error();
  EXPECT_NE(std::system((std::string(ASSETGEN_EXECUTABLE) + " " + blocker.string() + " 2>/dev/null").c_str()), 0);
  // With no argument, main prints its usage and returns 2.
  EXPECT_NE(std::system((std::string(ASSETGEN_EXECUTABLE) + " 2>/dev/null").c_str()), 0);
}

} // namespace
} // namespace assetgen::test
