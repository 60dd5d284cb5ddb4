#pragma once
// The program's command line: its options described once, for --help and for
// the manual page made at build time (tools/manpage), and parsed into what
// the program is asked to do, with no side effect.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvik {

/// One option as --help and the manual page describe it.
struct OptionHelp {
  std::string_view name;     ///< "--course"
  std::string_view argument; ///< its value's name ("NAME"), empty when it takes none
  std::string_view text;     ///< what it does, in sentences
};

/// The forms of the command line, as the usage lists them.
std::span<const std::string_view> commandForms();
/// Every option, in the order --help lists them.
std::span<const OptionHelp> programOptions();
/// What the program is, in a sentence or two (--help's and the manual's description).
std::string_view programSummary();

enum class Command { Play, Help, Version, ListCourses, Verify, AutopilotRun };

/// What the command line asks for.
struct CommandLine {
  Command command = Command::Play;
  std::optional<std::string> course; ///< --course NAME
  std::string file;                  ///< the records file of --verify and --autopilot-run
};

/// The arguments after the program's name, parsed; else one line saying
/// what is wrong with them. --help and --version answer wherever they stand.
std::expected<CommandLine, std::string> parseCommandLine(std::span<const std::string_view> args);

/// The forms of the command line, "Usage: ..." (standard error's text after a mistake).
std::string usageText();
/// The usage, the summary and every option with what it does (--help).
std::string helpText();

} // namespace tarvik
