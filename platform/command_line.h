// The command line in the GNU form: one table of options (-h, --help, --name=value), parsed into
// one struct before anything takes the terminal, and the usage text drawn from the same table.
// A new option is one field in Options and one row in the table of command_line.cpp.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace corvo::command_line {

// Exit code of a command line that cannot be used.
constexpr int kExitUsage = 2;

// What the command line asks for; every field starts at what a bare "corvo" does.
struct Options {
    bool help = false;
    bool version = false;
    std::string_view color;  // "24bit" or "256" to force the colour depth; empty: not given
    bool window = false;     // the display in a window of its own instead of the terminal
};

// One option. A flag has no values; an option with values takes exactly one of them, written
// "--name=value", "--name value", "-xvalue" or "-x value".
struct OptionRow {
    char shortName = '\0';  // '\0': the long form only
    std::string_view longName;
    std::string_view values;   // the accepted values separated by '|', empty for a flag
    std::string_view help;     // one line for the usage text
    bool endsParsing = false;  // the program only prints and exits: later arguments are not read
    void (*apply)(Options& options, std::string_view value) = nullptr;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the line is good; else one line, without the program name
};

// The program's options.
std::span<const OptionRow> OptionTable();

// Reads the arguments after the program's name, left to right; stops at the first error, or at
// an option that ends parsing. Bytes that are not printable show as \xHH in an error.
ParseResult Parse(std::span<const char* const> arguments,
                  std::span<const OptionRow> table = OptionTable());

// "Usage: corvo [OPTION]...", what the program is, one line per option, the exit codes and the
// bug-report lines.
std::string Usage(std::span<const OptionRow> table = OptionTable());

// The last lines of either program's --help: where to report bugs and the home page.
std::string BugReportLines();

// The last lines of either program's --version: the copyright, the licence and the warranty.
std::string CopyrightLines();

}  // namespace corvo::command_line
