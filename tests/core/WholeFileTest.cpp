/*
 * Checks reading and writing whole files on disk, inside a temporary directory that each test
 * makes for itself. The read test runs a table of file states against one size limit; the write
 * test replaces a file, then aims at targets that cannot be written and looks at what is left on
 * disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/WholeFile.hpp"
#include "support/TempDir.hpp"

using ovra::FileStatus;
using ovra::readWholeFile;
using ovra::writeWholeFile;

TEST(WholeFile, ReadsWhatIsThereAndSaysWhyNot) {
  const ovra::test::TempDir dir;
  dir.write("empty", "");
  // The explicit length of 3 keeps the zero byte and the b after it; built from the literal alone,
  // the string would end after the a.
  dir.write("small", std::string("a\0b", 3));
  // One byte more than the limit of 32 passed to the read below.
  dir.write("large", std::string(33, 'x'));
  std::filesystem::create_directory(dir.path() / "folder");

  struct Case {
    const char* name;
    FileStatus status;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", FileStatus::Ok, ""},
      {"small", FileStatus::Ok, std::string("a\0b", 3)},
      {"large", FileStatus::TooLarge, ""},
      {"folder", FileStatus::NotAFile, ""},
      {"absent", FileStatus::Missing, ""},
  };
  for (const Case& c : cases) {
    const auto contents = readWholeFile(dir.path() / c.name, 32);
    EXPECT_EQ(contents.status, c.status) << c.name;
    EXPECT_EQ(contents.bytes, c.bytes) << c.name;
  }
}

TEST(WholeFile, WritesWholeOrLeavesTheOldFile) {
  const ovra::test::TempDir dir;
  const auto file = dir.path() / "kept.txt";
  ASSERT_EQ(writeWholeFile(file, "first"), FileStatus::Ok);
  ASSERT_EQ(writeWholeFile(file, "second"), FileStatus::Ok);
  EXPECT_EQ(readWholeFile(file, 100).bytes, "second");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "kept.txt.tmp"));

  // A directory in the way: the rename fails, nothing is replaced and no
  // temporary file is left behind.
  std::filesystem::create_directory(dir.path() / "taken");
  EXPECT_EQ(writeWholeFile(dir.path() / "taken", "data"), FileStatus::Unwritable);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "taken"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "taken.tmp"));

  EXPECT_EQ(writeWholeFile(dir.path() / "no-such-folder" / "f", "data"), FileStatus::Unwritable);
  EXPECT_TRUE(ovra::canWriteIn(dir.path()));
  EXPECT_FALSE(ovra::canWriteIn(dir.path() / "no-such-folder"));
}
