/*
 * Checks where a player's settings, data and cache go, and where the program finds its own data.
 * Folder choice is tested on plain values passed in, so the real environment of the test run plays
 * no part. Layout search and folder making work on real directories inside a temporary folder.
 * Failures come back as error text, and the tests look for the parts a player needs in it: which
 * variable or path, and why.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "base/PlayerFolders.hpp"
#include "support/TempDir.hpp"

using ovra::PlayerFolders;
using ovra::XdgEnvironment;

TEST(PlayerFolders, XdgVariablesWhenAbsoluteElseTheDefaultsBelowHome) {
  struct Case {
    const char* what;
    XdgEnvironment environment;
    PlayerFolders expected;
  };
  // The four environment values are the config, data and cache variables and then the home folder.
  // They are judged one by one: in "one set" only the data folder leaves its default, giving
  // /srv/data/game.
  const Case cases[] = {
      {"unset: the defaults", {"", "", "", "/home/ann"},
       {"/home/ann/.config/game", "/home/ann/.local/share/game", "/home/ann/.cache/game"}},
      {"all set", {"/c", "/d", "/k", "/home/ann"}, {"/c/game", "/d/game", "/k/game"}},
      {"set without a home", {"/c", "/d", "/k", ""}, {"/c/game", "/d/game", "/k/game"}},
      {"one set", {"", "/srv/data", "", "/home/ann"},
       {"/home/ann/.config/game", "/srv/data/game", "/home/ann/.cache/game"}},
      {"relative ones are ignored", {"conf", "./data", "../cache", "/home/ann"},
       {"/home/ann/.config/game", "/home/ann/.local/share/game", "/home/ann/.cache/game"}},
      {"a trailing slash", {"/c/", "", "", "/home/ann/"},
       {"/c/game", "/home/ann/.local/share/game", "/home/ann/.cache/game"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto folders = ovra::xdgPlayerFolders(c.environment, "game");
    ASSERT_TRUE(folders.has_value()) << folders.error();
    // The result is normalised first, so that the folder counts and not its spelling: /c//game
    // would pass as /c/game.
    EXPECT_EQ(folders->config.lexically_normal(), c.expected.config);
    EXPECT_EQ(folders->data.lexically_normal(), c.expected.data);
    EXPECT_EQ(folders->cache.lexically_normal(), c.expected.cache);
  }
}

TEST(PlayerFolders, ADefaultWithoutAnAbsoluteHomeSaysWhy) {
  struct Case {
    XdgEnvironment environment;
    const char* variable;
    const char* why;
  };
  // In these rows just one variable is empty or relative, so that folder alone needs the home
  // folder and the message has to name its variable. In the last row "cache" is set but relative,
  // which sends it to the default just as an empty value does.
  const Case cases[] = {
      {{"", "/d", "/k", ""}, "$XDG_CONFIG_HOME", "$HOME is not set"},
      {{"/c", "", "/k", "home/ann"}, "$XDG_DATA_HOME", "$HOME is not an absolute path"},
      {{"/c", "/d", "cache", ""}, "$XDG_CACHE_HOME", "$HOME is not set"},
  };
  for (const auto& c : cases) {
    const auto folders = ovra::xdgPlayerFolders(c.environment, "game");
    ASSERT_FALSE(folders.has_value()) << c.variable;
    EXPECT_NE(folders.error().find(c.variable), std::string::npos) << folders.error();
    EXPECT_NE(folders.error().find(c.why), std::string::npos) << folders.error();
  }
}

TEST(PlayerFolders, TheBuildFolderKeepsFilesInTheWorkingDirectory) {
  // A default-constructed value is the build folder's set: file names come out bare, with no "./"
  // before them.
  const PlayerFolders build;
  // The bare names, as the game's messages have always given them.
  EXPECT_EQ(PlayerFolders::file(build.config, "imgui.ini"), "imgui.ini");
  EXPECT_EQ(PlayerFolders::file(build.data, "records.txt"), "records.txt");
  EXPECT_EQ(build.cache, "cache");
  EXPECT_EQ(PlayerFolders::file("/home/ann/.local/share/game", "records.txt"),
            "/home/ann/.local/share/game/records.txt");
}

TEST(PlayerFolders, TheLayoutComesFromWhereTheProgramLies) {
  const ovra::test::TempDir dir;
  const auto root = dir.path();
  // A build folder, an installed tree, a build folder that also lies in an
  // installed-looking tree, and a program with no data anywhere.
  std::filesystem::create_directories(root / "build/assets");
  std::filesystem::create_directories(root / "usr/bin");
  std::filesystem::create_directories(root / "usr/share/game/assets");
  std::filesystem::create_directories(root / "opt/bin/assets");
  std::filesystem::create_directories(root / "opt/share/game/assets");
  std::filesystem::create_directories(root / "lonely/bin");
  std::filesystem::create_directories(root / "other/bin");
  std::filesystem::create_directories(root / "other/share/another-game/assets");
  // A plain neighbour of the assets folder, which must not disturb the search.
  dir.write("usr/share/game/not-assets", "");
  std::filesystem::create_directories(root / "file/bin");
  std::filesystem::create_directories(root / "file/share/game");
  dir.write("file/share/game/assets", "a file, not the folder");

  struct Case {
    const char* program;
    bool installed;
    std::filesystem::path data;
  };
  // Assets beside the program win, which is why opt/bin counts as a build folder although
  // opt/share/game/assets exists too. An installed tree needs ../share/game/assets as a real
  // directory: another game's folder (other) or a file of that name (file) does not do. With
  // nothing found, the program's own folder is the answer and installed stays false.
  const Case cases[] = {
      {"build", false, root / "build"},
      {"usr/bin", true, root / "usr/share/game"},
      {"opt/bin", false, root / "opt/bin"},
      {"lonely/bin", false, root / "lonely/bin"},
      {"other/bin", false, root / "other/bin"},
      {"file/bin", false, root / "file/bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const auto layout = ovra::findProgramLayout(root / c.program, "game");
    EXPECT_EQ(layout.installed, c.installed);
    EXPECT_EQ(layout.dataFolder, c.data);
  }
}

TEST(PlayerFolders, FilesNamedOnTheCommandLineAreFromTheStartFolder) {
  EXPECT_EQ(ovra::fromStartFolder("records.txt", "/home/ann"), "/home/ann/records.txt");
  // The ".." is kept as typed. Taking it out of the text could name another folder when the part
  // before it is a symbolic link.
  EXPECT_EQ(ovra::fromStartFolder("../runs/r.txt", "/home/ann"), "/home/ann/../runs/r.txt");
  EXPECT_EQ(ovra::fromStartFolder("/tmp/r.txt", "/home/ann"), "/tmp/r.txt");
}

TEST(PlayerFolders, FoldersAreMadeWithTheirParentsPrivately) {
  const ovra::test::TempDir dir;
  // Four levels below the temporary folder, none of them there yet.
  const auto folder = dir.path() / "home/.local/share/game";
  ASSERT_TRUE(ovra::makePlayerFolder(folder).has_value());
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  // The deepest, the one above it and the topmost: parents made on the way must be as private as
  // the folder asked for.
  for (const auto& made : {folder, folder.parent_path(), dir.path() / "home"}) {
    struct stat status{};
    ASSERT_EQ(::stat(made.c_str(), &status), 0);
    // 0077 masks the group and other bits, so 0700 passes and 0755 fails.
    EXPECT_EQ(status.st_mode & 0077, 0u) << made;
  }
  // Again: nothing to do. An existing folder keeps its mode.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);
  dir.write("home/.local/share/game/kept", "x");
  ASSERT_TRUE(ovra::makePlayerFolder(folder).has_value());
  EXPECT_TRUE(std::filesystem::exists(folder / "kept"));
  // Group read was added after the folder was made, so a second call that set the private mode
  // again would show here.
  EXPECT_NE(std::filesystem::status(folder).permissions() & std::filesystem::perms::group_read,
            std::filesystem::perms::none);
}

TEST(PlayerFolders, AFolderThatCannotBeMadeSaysWhereAndWhy) {
  const ovra::test::TempDir dir;
  dir.write("config", "a file where a folder should be");
  // A parent in the path is a regular file, which the system reports as "Not a directory".
  const auto inFile = ovra::makePlayerFolder(dir.path() / "config/game");
  ASSERT_FALSE(inFile.has_value());
  EXPECT_NE(inFile.error().find("config"), std::string::npos) << inFile.error();
  EXPECT_NE(inFile.error().find("Not a directory"), std::string::npos) << inFile.error();

  // Something already has this name, but it is a file, and that must not pass for a folder that is
  // already there.
  const auto itself = ovra::makePlayerFolder(dir.path() / "config");
  ASSERT_FALSE(itself.has_value());

  std::filesystem::create_directory(dir.path() / "locked");
  // Without write permission the folder can be entered and listed, but nothing can be made in it.
  std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_exec);
  const auto locked = ovra::makePlayerFolder(dir.path() / "locked/game");
  // Given back before the assertions: a failing ASSERT leaves the test at once and would skip this
  // line.
  std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::owner_all);
  if (::geteuid() != 0) { // root writes anywhere
    ASSERT_FALSE(locked.has_value());
    EXPECT_NE(locked.error().find("Permission denied"), std::string::npos) << locked.error();
  }
}
