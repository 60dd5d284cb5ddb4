/*
 * Feeds lists of words to parseCommandLine and compares the command, course and file it returns,
 * or the error text it gives instead. One table holds accepted forms and another the refused ones.
 * The help test walks programOptions rather than a table, so an option added there is checked for
 * its help entry and for being parsed without a change here.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.hpp"

using tarvik::Command;
using tarvik::parseCommandLine;

namespace {

// The words leave out the program's own name: an empty list already means Play.
auto parse(std::vector<std::string_view> args) { return parseCommandLine(args); }

} // namespace

TEST(CommandLine, EveryFormTheProgramTakes) {
  struct Case {
    std::vector<std::string_view> args;
    Command command;
    std::optional<std::string> course;
    std::string file;
  };
  // --help and --version drop what was read before them, so the expected course and file are empty
  // even after --course x or --verify r.txt. --version also ends the reading, which is why the
  // --bogus behind it is no mistake.
  const Case cases[] = {
      {{}, Command::Play, {}, ""},
      {{"--course", "canyon"}, Command::Play, "canyon", ""},
      {{"--list-courses"}, Command::ListCourses, {}, ""},
      {{"--verify", "r.txt"}, Command::Verify, {}, "r.txt"},
      {{"--autopilot-run", "out.txt"}, Command::AutopilotRun, {}, "out.txt"},
      {{"--course", "ridge", "--verify", "r.txt"}, Command::Verify, "ridge", "r.txt"},
      {{"--verify", "r.txt", "--course", "ridge"}, Command::Verify, "ridge", "r.txt"},
      // A value is the next word whatever it looks like, as with getopt.
      {{"--course", "--verify"}, Command::Play, "--verify", ""},
      {{"--help"}, Command::Help, {}, ""},
      {{"--version"}, Command::Version, {}, ""},
      {{"--course", "x", "--help"}, Command::Help, {}, ""},
      {{"--verify", "r.txt", "--version", "--bogus"}, Command::Version, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto line = parse(c.args);
    // A failed parse has no command to read, so the test stops here instead of going on to the
    // dereferences below.
    ASSERT_TRUE(line.has_value()) << line.error();
    EXPECT_EQ(line->command, c.command);
    EXPECT_EQ(line->course, c.course);
    EXPECT_EQ(line->file, c.file);
  }
}

TEST(CommandLine, AMistakeIsNamedInOneLine) {
  struct Case {
    std::vector<std::string_view> args;
    std::string_view error;
  };
  // A value must be a word of its own: --course=canyon is looked up whole and is unknown. The
  // clash of --course with --list-courses reads the same in either order. A second --list-courses
  // is reported as a clash with itself, while a second --course is "given twice".
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-h"}, "unknown option '-h'"},
      {{"--course=canyon"}, "unknown option '--course=canyon'"},
      {{"records.txt"}, "unexpected argument 'records.txt'"},
      {{"--course"}, "option '--course' needs a NAME"},
      {{"--verify"}, "option '--verify' needs a RECORDS-FILE"},
      {{"--course", "a", "--autopilot-run"}, "option '--autopilot-run' needs a RECORDS-FILE"},
      {{"--course", "a", "--course", "b"}, "option '--course' is given twice"},
      {{"--verify", "a", "--autopilot-run", "b"}, "options '--verify' and '--autopilot-run' cannot be used together"},
      {{"--list-courses", "--list-courses"}, "options '--list-courses' and '--list-courses' cannot be used together"},
      {{"--list-courses", "--course", "a"}, "options '--course' and '--list-courses' cannot be used together"},
      {{"--course", "a", "--list-courses"}, "options '--course' and '--list-courses' cannot be used together"},
      // Help is not reached past a mistake.
      {{"--bogus", "--help"}, "unknown option '--bogus'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto line = parse(c.args);
    ASSERT_FALSE(line.has_value());
    EXPECT_EQ(line.error(), c.error);
  }
}

TEST(CommandLine, HelpNamesEveryOptionWithItsTextWithinEightyColumns) {
  const std::string help = tarvik::helpText();
  EXPECT_TRUE(help.starts_with(tarvik::usageText())) << help;
  EXPECT_TRUE(tarvik::usageText().starts_with("Usage: tarvik-dash ")) << tarvik::usageText();
  for (const tarvik::OptionHelp& option : tarvik::programOptions()) {
    SCOPED_TRACE(option.name);
    // The line break and two spaces tie the match to the start of an entry; a bare name could also
    // match in the usage line.
    EXPECT_NE(help.find(std::string("\n  ") + std::string(option.name)), std::string::npos);
    EXPECT_FALSE(option.text.empty());
    // The text's first and last words are there, whatever the wrapping did.
    const std::string_view text = option.text;
    // A text of a single word works too: find gives npos, so the first word is the whole text, and
    // rfind's npos wraps to 0 when 1 is added.
    EXPECT_NE(help.find(text.substr(0, text.find(' '))), std::string::npos);
    EXPECT_NE(help.find(text.substr(text.rfind(' ') + 1)), std::string::npos);
    // Every option is one the parser takes.
    std::vector<std::string_view> args{option.name};
    // An option that takes a value is refused without one, so it gets a placeholder word.
    if (!option.argument.empty()) {
      args.push_back("x");
    }
    EXPECT_TRUE(parse(args).has_value());
  }
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    // getline drops the line break, so the 79 counts the text alone and leaves the last of eighty
    // columns free.
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_FALSE(line.ends_with(' ')) << line;
  }
}
