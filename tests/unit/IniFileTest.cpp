/*
 * Checks how the settings text is read from and written to a folder, and how failures are
 * reported. iniTextProblem() judges bytes alone; IniFile adds the disk around it, with load()
 * giving the text or nothing and canSave() telling whether saving is still worth trying. A TempDir
 * keeps the cases off real settings, and a LogCapture counts the warnings, since their number is
 * part of what is promised.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/LogCapture.hpp"
#include "support/TempDir.hpp"
#include "ui/IniFile.hpp"

using ovra::IniFile;

TEST(IniFile, TellsSettingsTextFromSomethingElse) {
  struct Case {
    std::string bytes;
    bool usable;
  };
  // Blank lines may come before the first '[', and a cut-off section still counts as settings. A
  // good start is not enough, though: the case with control bytes opens like a section and is
  // refused. Its explicit length of 12 keeps the NUL, where a plain literal would end.
  const Case cases[] = {
      {"", true},
      {"\n\r\n", true},
      {"[Window][Options]\nPos=20,160\n", true},
      {"\n[TarvikDash][Settings]\nMute=1\n", true},
      {"[Window][Options]\nPos=2", true}, // truncated: Dear ImGui reads what is there
      {"[Win", true},
      {"hello world\nthis is not it\n", false},
      {std::string("[Window][\0\x01\x02", 12), false},
      {"\x89PNG\r\n\x1a\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!ovra::iniTextProblem(c.bytes).has_value(), c.usable) << c.bytes;
  }
}

TEST(IniFile, LoadsWhatItCanAndWarnsOnceWhenItCannot) {
  struct Case {
    const char* name;
    std::string contents; ///< written unless the case is "missing" or a directory
    bool directory;
    bool loaded;
    size_t warnings;
    bool canSave;
  };
  // No file is a normal first start, so it is silent, while an empty file loads as empty text.
  // Garbage costs one warning but may be overwritten later. A directory in the file's place gives
  // two warnings and rules out saving.
  const Case cases[] = {
      {"missing", "", false, false, 0, true},
      {"usable", "[TarvikDash][Settings]\nMute=1\n", false, true, 0, true},
      {"empty", "", false, true, 0, true},
      {"garbage", std::string("\x7f\x00\x13garbage", 10), false, false, 1, true},
      {"a directory", "", true, false, 2, false},
  };
  for (const Case& c : cases) {
    const ovra::test::TempDir dir;
    if (c.directory) {
      std::filesystem::create_directory(dir.path() / IniFile::kFileName);
    } else if (std::string_view(c.name) != "missing") {
      dir.write(IniFile::kFileName, c.contents);
    }
    // Made before the IniFile, so that warnings from its constructor are counted as well as those
    // from load().
    const ovra::test::LogCapture log;
    IniFile file(dir.path());
    const auto text = file.load();
    EXPECT_EQ(text.has_value(), c.loaded) << c.name;
    if (text) {
      EXPECT_EQ(*text, c.contents) << c.name;
    }
    EXPECT_EQ(log.count(spdlog::level::warn), c.warnings) << c.name;
    EXPECT_EQ(file.canSave(), c.canSave) << c.name;
  }
}

TEST(IniFile, SavesWholeAndGivesUpAfterOneWarning) {
  const ovra::test::TempDir dir;
  const ovra::test::LogCapture log;
  IniFile file(dir.path());
  EXPECT_FALSE(file.load().has_value());
  file.save("[TarvikDash][Settings]\nMute=1\n");
  // A second IniFile reads the folder afresh, so the text has to come from disk and not from the
  // first object.
  EXPECT_EQ(IniFile(dir.path()).load(), "[TarvikDash][Settings]\nMute=1\n");

  // The file turned into a directory under the running game: one warning,
  // then no more attempts.
  std::filesystem::remove(dir.path() / IniFile::kFileName);
  std::filesystem::create_directory(dir.path() / IniFile::kFileName);
  // With something inside, the directory can be neither removed by a plain remove nor replaced by
  // a rename, so the save must fail.
  std::filesystem::create_directory(dir.path() / IniFile::kFileName / "inside");
  file.save("a");
  file.save("b");
  EXPECT_FALSE(file.canSave());
  EXPECT_EQ(log.count(spdlog::level::warn, "Settings will not be saved: \"imgui.ini\" cannot be written."), 1u);
  // Counts warnings of any text: save("b") has to stay silent too.
  EXPECT_EQ(log.count(spdlog::level::warn), 1u);
}

TEST(IniFile, AFolderThatCannotBeWrittenIsNamedInTheWarning) {
  // The installed game's settings folder, when it could not be made.
  const ovra::test::TempDir dir;
  const ovra::test::LogCapture log;
  // Neither of the two folders exists. The warning comes without a call to save(), so the player
  // hears of it before there are settings to lose.
  const auto folder = dir.path() / "config" / "tarvik-dash";
  IniFile file(folder);
  EXPECT_FALSE(file.load().has_value());
  EXPECT_FALSE(file.canSave());
  EXPECT_EQ(file.getPath(), folder / IniFile::kFileName);
  EXPECT_EQ(log.count(spdlog::level::warn,
                      "Settings will not be saved: the folder '" + folder.string() + "' cannot be written."),
            1u);
  // From the build folder the file is named as it always was.
  EXPECT_EQ(IniFile(".").getPath(), IniFile::kFileName);
}
