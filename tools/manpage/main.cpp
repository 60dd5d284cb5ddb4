// manpage VERSION FILE: writes the manual page tarvik-dash(6) to FILE, in
// roff, from the same description of the command line that --help prints
// (app/CommandLine.hpp), so the two cannot part.

#include "app/CommandLine.hpp"

#include <cstdio>
#include <format>
#include <fstream>
#include <string>
#include <string_view>

namespace {

/// `text` safe in roff: a hyphen printed as one (not a dash), a backslash as
/// itself, and no line taken for a request.
std::string escaped(std::string_view text) {
  // Works one character at a time, so a backslash put in by an escape is never escaped again:
  // `a-b` becomes `a\-b`.
  std::string out;
  for (const char c : text) {
    if (c == '-') {
      out += "\\-";
    } else if (c == '\\') {
      out += "\\e";
    } else {
      out += c;
    }
  }
  // Roff reads a line that begins with a dot or an apostrophe as a request. `\&` prints nothing
  // but takes that first place; it goes in after the loop, which would have turned its backslash
  // into `\e`.
  if (out.starts_with('.') || out.starts_with('\'')) {
    out.insert(0, "\\&");
  }
  return out;
}

/// A word of a usage form: options in bold, the values' names in italics,
/// brackets and bars as they are.
std::string formWord(std::string_view word) {
  // The brackets are set aside so that the font change covers the word alone: `[N]` becomes
  // `[\fIN\fR]`.
  std::string before;
  std::string after;
  while (word.starts_with('[')) {
    before += '[';
    word.remove_prefix(1);
  }
  while (word.ends_with(']')) {
    after += ']';
    word.remove_suffix(1);
  }
  std::string core = escaped(word);
  // Tests `word`, not `core`, since in `core` a leading hyphen is already behind a backslash.
  if (word.starts_with('-')) {
    core = std::format("\\fB{}\\fR", core);
  } else if (word != "|") {
    core = std::format("\\fI{}\\fR", core);
  }
  return before + core + after;
}

// One usage form as a roff line after the program's name, split at single spaces; an empty form
// gives the name alone.
std::string formLine(std::string_view form) {
  std::string line = "\\fBtarvik\\-dash\\fR";
  while (!form.empty()) {
    const std::size_t end = form.find(' ');
    line += ' ' + formWord(form.substr(0, end));
    // The last word has no space after it, and `npos + 1` would wrap to 0 and start the same form
    // again without end.
    form = end == std::string_view::npos ? std::string_view() : form.substr(end + 1);
  }
  return line;
}

// Strings from the command line's description and the version pass through escaped(); the literals
// here are roff already and must carry their own escapes, such as `\-`.
std::string manualPage(std::string_view version) {
  std::string page;
  page += ".\\\" Made by the build from app/CommandLine.cpp, which --help prints too.\n";
  page += std::format(".TH TARVIK\\-DASH 6 \"\" \"Tarvik Dash {}\" \"Games\"\n", escaped(version));
  page += ".SH NAME\ntarvik\\-dash \\- small real\\-time 3D time\\-trial driving game\n";
  page += ".SH SYNOPSIS\n";
  for (const std::string_view form : tarvik::commandForms()) {
    // Without `.br` roff would fill the forms into one paragraph.
    page += formLine(form) + "\n.br\n";
  }
  page += ".SH DESCRIPTION\n" + escaped(tarvik::programSummary()) + "\n";
  page += ".PP\nDrive with the arrow keys through the checkpoints in their order; the clock starts with the first "
          "key pressed and stops at the last checkpoint. P opens the menu, R restarts the race, Escape quits.\n";
  page += ".SH OPTIONS\n";
  for (const tarvik::OptionHelp& option : tarvik::programOptions()) {
    // `.TP` takes the next line as the tag, so name and argument share it and the newline waits
    // until the description.
    page += std::format(".TP\n\\fB{}\\fR", escaped(option.name));
    if (!option.argument.empty()) {
      page += std::format(" \\fI{}\\fR", escaped(option.argument));
    }
    page += "\n" + escaped(option.text) + "\n";
  }
  page += ".SH EXIT STATUS\n"
          "0 when the game ends normally or a command did what was asked; 1 when a record is not verified, "
          "a file cannot be written or the game meets a fatal error; 2 for a mistake on the command line "
          "(said on standard error, with the usage) or an unknown course.\n";
  page += ".SH FILES\n"
          ".TP\n\\fI/usr/share/tarvik\\-dash/assets/\\fR\n"
          "The game's shaders, textures, models and courses.\n"
          ".TP\n\\fI$XDG_CONFIG_HOME/tarvik\\-dash/imgui.ini\\fR\n"
          "The settings and the window layout (\\fI~/.config\\fR when the variable is not set).\n"
          ".TP\n\\fI$XDG_DATA_HOME/tarvik\\-dash/records.txt\\fR\n"
          "The best run of each course (\\fI~/.local/share\\fR when the variable is not set).\n"
          ".TP\n\\fI$XDG_CACHE_HOME/tarvik\\-dash/\\fR\n"
          "Compiled shaders and the pipeline cache, safe to delete (\\fI~/.cache\\fR when the variable is not "
          "set).\n";
  return page;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s VERSION FILE\n", argc > 0 ? argv[0] : "manpage");
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << manualPage(argv[1]);
  // Closing flushes what is still buffered, so the one test below catches a failed open, write or
  // flush.
  out.close();
  if (!out) {
    std::fprintf(stderr, "manpage: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
