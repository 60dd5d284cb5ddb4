/*
 * One table, kOptions, drives both the parser and the help, so an option is accepted and described
 * under the same name. parseCommandLine walks the arguments once, left to right, looks each up in
 * that table, takes a value where the table names one, and fills a CommandLine or stops at the
 * first mistake with a line of text. helpText puts the usage lines before the summary and the
 * wrapped option texts. Nothing here prints or opens a file; the caller does that with what is
 * returned.
 */
#include "app/CommandLine.hpp"

#include <array>
#include <format>

namespace tarvik {

namespace {

constexpr std::string_view kProgram = "tarvik-dash";

constexpr std::array<std::string_view, 5> kForms{
    "[--course NAME]",
    "[--course NAME] --verify RECORDS-FILE",
    "[--course NAME] --autopilot-run RECORDS-FILE",
    "--list-courses",
    "--help | --version",
};

constexpr std::string_view kSummary =
    "Race a small car round a course of checkpoints against the clock and the ghost of your best run. "
    "With no option the game opens its window on the course raced last (the valley loop the first time).";

// A non-empty second field makes the parser take the following argument as the option's value. A
// new option also needs its own case in parseCommandLine, where a name not matched earlier counts
// as --list-courses.
constexpr std::array<OptionHelp, 6> kOptions{{
    {"--course", "NAME",
     "Play the course called NAME instead of the one raced last; with --verify or --autopilot-run, use that "
     "course. An unknown name lists the names there are."},
    {"--list-courses", "",
     "Print each course, one per line: its name, length, number of checkpoints, best time and title."},
    {"--verify", "RECORDS-FILE",
     "Replay the record in RECORDS-FILE with no window and print \"Verified: MM:SS:CC\" when its inputs drive "
     "the time it claims, else why not (status 1)."},
    {"--autopilot-run", "RECORDS-FILE",
     "Let the built-in autopilot drive the course with no window and write its run to RECORDS-FILE as a record."},
    {"--help", "", "Print the usage and what each option does, and exit."},
    {"--version", "", "Print the program's version and exit."},
}};

/// Where the options' text starts in --help, and how wide it may run.
constexpr std::size_t kHelpIndent = 30;
constexpr std::size_t kHelpWidth = 79;

// The whole name must match: "--course=NAME" or a shortened name gives null.
const OptionHelp* findOption(std::string_view name) {
  for (const OptionHelp& option : kOptions) {
    if (option.name == name) {
      return &option;
    }
  }
  return nullptr;
}

/// `text` broken at blanks into lines of at most `width` - `indent`
/// characters, every line after the first indented by `indent` blanks.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width) {
  std::string out;
  // The caller has already filled the first line up to `indent`, so counting starts there and no
  // blanks are written for it.
  std::size_t column = indent;
  bool first = true;
  while (!text.empty()) {
    const std::size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // The 1 is the blank before the word. With a width of 79 and column at 70, a word of 8 letters
    // still fits (79) and one of 9 starts a new line. A word longer than a line is kept whole.
    if (!first && column + 1 + word.size() > width) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
    } else if (!first) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    first = false;
  }
  return out;
}

} // namespace

std::span<const std::string_view> commandForms() { return kForms; }

std::span<const OptionHelp> programOptions() { return kOptions; }

std::string_view programSummary() { return kSummary; }

std::expected<CommandLine, std::string> parseCommandLine(std::span<const std::string_view> args) {
  CommandLine line;
  std::string_view commandName; // the option that chose the command, for a clash
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const OptionHelp* option = findOption(arg);
    if (option == nullptr) {
      return std::unexpected(arg.starts_with('-') ? std::format("unknown option '{}'", arg)
                                                  : std::format("unexpected argument '{}'", arg));
    }
    if (arg == "--help" || arg == "--version") {
      // Returns at once with a fresh CommandLine: a course or command read before is dropped and
      // later arguments go unchecked, but a mistake further left has already been reported.
      return CommandLine{arg == "--help" ? Command::Help : Command::Version, {}, {}};
    }
    std::string_view value;
    if (!option->argument.empty()) {
      if (i + 1 == args.size()) {
        return std::unexpected(std::format("option '{}' needs a {}", arg, option->argument));
      }
      // Stepping i past the value keeps the loop from reading it as an option.
      value = args[++i];
    }
    if (arg == "--course") {
      // Tests whether a course was given, not its text, so an empty name counts too.
      if (line.course) {
        return std::unexpected("option '--course' is given twice");
      }
      line.course = std::string(value);
      continue;
    }
    // At most one option may choose the command; giving the same one twice is refused as well.
    if (!commandName.empty()) {
      return std::unexpected(std::format("options '{}' and '{}' cannot be used together", commandName, arg));
    }
    commandName = arg;
    line.command = arg == "--verify" ? Command::Verify
                   : arg == "--autopilot-run" ? Command::AutopilotRun
                                              : Command::ListCourses;
    line.file = std::string(value);
  }
  // Checked after the loop because the two may come in either order, and --course never sets
  // commandName.
  if (line.command == Command::ListCourses && line.course) {
    return std::unexpected("options '--course' and '--list-courses' cannot be used together");
  }
  return line;
}

std::string usageText() {
  std::string text;
  for (std::size_t i = 0; i < kForms.size(); ++i) {
    text += std::format("{}{} {}\n", i == 0 ? "Usage: " : "       ", kProgram, kForms[i]);
  }
  return text;
}

std::string helpText() {
  std::string text = usageText();
  text += '\n';
  text += wrapped(kSummary, 0, kHelpWidth);
  text += "\n\nOptions:\n";
  for (const OptionHelp& option : kOptions) {
    std::string head = std::format("  {}", option.name);
    if (!option.argument.empty()) {
      head += std::format(" {}", option.argument);
    }
    // A head too long for its column gets the text on the next line.
    if (head.size() + 2 > kHelpIndent) {
      // "  --autopilot-run RECORDS-FILE" is 30 characters, so its text moves down a line; "
      // --course NAME" is 15 and gets 15 blanks instead.
      head += '\n';
      head.append(kHelpIndent, ' ');
    } else {
      head.append(kHelpIndent - head.size(), ' ');
    }
    text += head + wrapped(option.text, kHelpIndent, kHelpWidth) + '\n';
  }
  return text;
}

} // namespace tarvik
