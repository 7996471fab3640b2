// The command line in the GNU form: one table of options (-h, --help, --name=value), parsed into
// one struct before anything takes the terminal, and the usage text drawn from the same table.
// A new option is one field in Options and one row in the table of command_line.cpp; another
// program (corvo-read) has its own struct and table over the same parser.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// How an option is written. A flag has no values; an option with values takes exactly one of
// them, written "--name=value", "--name value", "-xvalue" or "-x value".
struct OptionForm {
    char shortName = '\0';  // '\0': the long form only
    std::string_view longName;
    std::string_view values;   // the accepted values separated by '|', empty for a flag
    std::string_view help;     // one line for the usage text
    bool endsParsing = false;  // the program only prints and exits: later arguments are not read
};

// One option of a program whose command line fills a Settings.
template <typename Settings>
struct BasicOptionRow {
    char shortName = '\0';
    std::string_view longName;
    std::string_view values;
    std::string_view help;
    bool endsParsing = false;
    void (*apply)(Settings& settings, std::string_view value) = nullptr;

    constexpr OptionForm Form() const { return {shortName, longName, values, help, endsParsing}; }
};
using OptionRow = BasicOptionRow<Options>;

// Whether a program takes operands (names) beside its options; "-" alone is an operand.
enum class Operands : bool { kRefused, kTaken };

template <typename Settings>
struct BasicParseResult {
    Settings options;
    std::vector<std::string_view> operands;  // in the order given
    std::string error;  // empty when the line is good; else one line, without the program name
};
using ParseResult = BasicParseResult<Options>;

// The options found, in order: the row's index and its value (empty for a flag).
struct Given {
    std::size_t row = 0;
    std::string_view value;
};
struct Scanned {
    std::vector<Given> given;
    std::vector<std::string_view> operands;
    std::string error;
};

// Reads the arguments after the program's name, left to right; stops at the first error, or at
// an option that ends parsing. Bytes that are not printable show as \xHH in an error.
Scanned Scan(std::span<const char* const> arguments, std::span<const OptionForm> forms,
             Operands operands);

// Parses the arguments against a program's table and applies each option found to the result.
template <typename Settings>
BasicParseResult<Settings> ParseWith(std::span<const char* const> arguments,
                                     std::span<const BasicOptionRow<Settings>> table,
                                     Operands operands) {
    std::vector<OptionForm> forms;
    forms.reserve(table.size());
    for (const BasicOptionRow<Settings>& row : table) forms.push_back(row.Form());
    Scanned scanned = Scan(arguments, forms, operands);
    BasicParseResult<Settings> result;
    result.error = std::move(scanned.error);
    result.operands = std::move(scanned.operands);
    for (const Given& given : scanned.given) table[given.row].apply(result.options, given.value);
    return result;
}

// corvo's options.
std::span<const OptionRow> OptionTable();

// corvo's command line, which takes no operands.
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
