// The command-line options as one constant table, the GNU-style parser over it (long names by
// unique prefix, short flags in clusters, "--" ends the options) and the usage text.
#include "platform/command_line.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>
#include <vector>

#include "corvo_build.h"

namespace corvo::command_line {
namespace {

// Turns the argument list into row indices with their values, and the option table into usage
// text. Scan walks the arguments, looks each option up with FindLong or FindShort and records it
// through Give, directly for a flag or after Take has checked the value. Nothing is applied while
// scanning: ParseWith later calls apply on the row at each recorded index, so the forms given to
// Scan must stand in the same order as the rows. Recorded values and operands are views into the
// argument strings, which must outlive the result.
constexpr auto kOptions = std::to_array<OptionRow>({
    {.shortName = 'h',
     .longName = "help",
     .values = "",
     .help = "display this help and exit",
     .endsParsing = true,
     .apply = [](Options& options, std::string_view) { options.help = true; }},
    {.shortName = 'V',
     .longName = "version",
     .values = "",
     .help = "output version information and exit",
     .endsParsing = true,
     .apply = [](Options& options, std::string_view) { options.version = true; }},
    {.shortName = '\0',
     .longName = "color",
     .values = "24bit|256",
     .help = "draw in 24-bit colour or the nearest of 256 colours",
     .endsParsing = false,
     .apply = [](Options& options, std::string_view value) { options.color = value; }},
    {.longName = "window",
     .values = "",
     .help = "show the PC's text mode in a window of its own",
     .apply = [](Options& options, std::string_view) { options.window = true; }},
});

// Lines of the usage text stay within 79 columns.
constexpr std::string_view kUsageLead =
    "Usage: corvo [OPTION]...\n"
    "The Corvo Application Generator: a full-screen 80 x 25 interview for people\n"
    "who want to join the computer-art group Corvo. Choose a sound device and a\n"
    "role, then answer the questions; every keystroke is recorded into\n"
    "vododara.app in the current folder.\n"
    "\n";

constexpr std::string_view kUsageTail =
    "\n"
    "The music module vododara.dat is read from the current folder when one is\n"
    "there, else from the folder the program was installed with.\n"
    "\n"
    "Without --color, CORVO_COLOR=24bit or 256 sets the colours; without either\n"
    "the terminal's settings are read and the terminal itself is asked.\n"
    "\n"
    "Exit status: 0 on a normal end, 2 on a bad command line, 1 without a\n"
    "terminal; see corvo(6) for the others.\n"
    "\n";

// The argument as it may be shown in a one-line message: control bytes and bytes above 126
// become \xHH, so nothing in it can act on the terminal.
std::string Shown(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        // Where char is signed, a byte such as 0xE9 would be negative, fail the range test for the
        // wrong reason and reach the format as a sign-extended int; the cast keeps it at 0 to 255.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127) {
            shown += c;
        } else {
            // Room for the backslash, the x, two hex digits and the terminating null: byte 27
            // becomes \x1B.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    return shown;
}

std::string Quoted(std::string_view text) { return "'" + Shown(text) + "'"; }

// The values an option accepts, in the order the row lists them.
std::vector<std::string_view> ValuesOf(const OptionForm& row) {
    std::vector<std::string_view> values;
    std::string_view rest = row.values;
    // For "24bit|256" the bar at 5 yields "24bit" and leaves "256", which has no bar and is added
    // after the loop. An empty list would yield one empty value, so Scan calls Take only for rows
    // that have values.
    for (std::size_t bar = rest.find('|'); bar != std::string_view::npos; bar = rest.find('|')) {
        values.push_back(rest.substr(0, bar));
        rest.remove_prefix(bar + 1);
    }
    values.push_back(rest);
    return values;
}

// The row a long name stands for: the option of that name, else the one option whose name it
// begins. Null with the error when there is none or more than one.
const OptionForm* FindLong(std::span<const OptionForm> table, std::string_view name,
                           std::string& error) {
    std::vector<const OptionForm*> begun;
    for (const OptionForm& row : table) {
        // An exact name wins at once, even when longer names that begin with it were already
        // collected.
        if (row.longName == name) return &row;
        // Every name starts with the empty string, so without the first test "--=x" would match
        // the whole table instead of being unrecognized.
        if (!name.empty() && row.longName.starts_with(name)) begun.push_back(&row);
    }
    if (begun.size() == 1) return begun.front();
    const std::string shown = Quoted("--" + std::string(name));
    if (begun.empty()) {
        error = "unrecognized option " + shown;
    } else {
        error = "option " + shown + " is ambiguous; possibilities:";
        for (const OptionForm* row : begun)
            error += " " + Quoted("--" + std::string(row->longName));
    }
    return nullptr;
}

const OptionForm* FindShort(std::span<const OptionForm> table, char name) {
    for (const OptionForm& row : table) {
        // Rows with only a long form hold '\0' here and must not match as a short flag.
        if (row.shortName != '\0' && row.shortName == name) return &row;
    }
    return nullptr;
}

// Notes the option found, by its row in the table.
void Give(std::span<const OptionForm> table, const OptionForm& row, std::string_view value,
          Scanned& scanned) {
    // The index comes from pointer distance, so row has to be an element of table itself, not a
    // copy.
    scanned.given.push_back({static_cast<std::size_t>(&row - table.data()), value});
}

// Checks the value against the row and takes the option; the error otherwise.
std::string Take(std::span<const OptionForm> table, const OptionForm& row, std::string_view value,
                 Scanned& scanned) {
    const auto values = ValuesOf(row);
    // Values must match in full, unlike long names: "--color=24" is refused with '24bit', '256' as
    // the valid arguments, and so is the empty value of "--color=".
    if (std::find(values.begin(), values.end(), value) == values.end()) {
        std::string error = "invalid argument " + Quoted(value) + " for " +
                            Quoted("--" + std::string(row.longName)) + "; valid arguments are";
        for (std::size_t i = 0; i < values.size(); ++i) {
            error += (i == 0 ? " " : ", ") + Quoted(values[i]);
        }
        return error;
    }
    Give(table, row, value, scanned);
    return {};
}

}  // namespace

std::span<const OptionRow> OptionTable() { return kOptions; }

Scanned Scan(std::span<const char* const> arguments, std::span<const OptionForm> table,
             Operands operands) {
    Scanned result;
    bool optionsEnded = false;
    for (std::size_t index = 0; index < arguments.size() && result.error.empty(); ++index) {
        const std::string_view argument = arguments[index];
        const bool hasNext = index + 1 < arguments.size();
        const OptionForm* taken = nullptr;
        // An empty argument and a lone "-" are shorter than two characters and count as operands,
        // as does everything after "--".
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            if (operands == Operands::kTaken) {
                result.operands.push_back(argument);
            } else {
                result.error = "extra operand " + Quoted(argument);
            }
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument.starts_with("--")) {
            const std::string_view body = argument.substr(2);
            const std::size_t equals = body.find('=');
            // Without '=' the position is npos, and substr then takes the whole body as the name.
            const OptionForm* row = FindLong(table, body.substr(0, equals), result.error);
            // FindLong has already written the error, and there is no row to go on with.
            if (row == nullptr) break;
            const std::string shownName = Quoted("--" + std::string(row->longName));
            if (row->values.empty() && equals != std::string_view::npos) {
                result.error = "option " + shownName + " doesn't allow an argument";
            } else if (row->values.empty()) {
                Give(table, *row, {}, result);
            } else if (equals != std::string_view::npos) {
                result.error = Take(table, *row, body.substr(equals + 1), result);
            } else if (hasNext) {
                // The next argument is consumed as the value even when it begins with '-':
                // "--color --help" reports '--help' as an invalid argument instead of showing the
                // help.
                result.error = Take(table, *row, arguments[++index], result);
            } else {
                result.error = "option " + shownName + " requires an argument";
            }
            taken = row;
        } else {
            // A cluster of short options; one that takes a value takes the rest of the cluster
            // or, when nothing is left, the next argument.
            for (std::size_t at = 1; at < argument.size() && result.error.empty(); ++at) {
                const OptionForm* row = FindShort(table, argument[at]);
                if (row == nullptr) {
                    result.error = "invalid option -- " + Quoted(argument.substr(at, 1));
                    break;
                }
                taken = row;
                if (row->values.empty()) {
                    Give(table, *row, {}, result);
                    // In "-hV" the scan ends after h, so V is not even looked up. This break
                    // leaves only the cluster; the test at the end of the outer loop ends the
                    // rest.
                    if (row->endsParsing) break;
                    continue;
                }
                if (at + 1 < argument.size()) {
                    result.error = Take(table, *row, argument.substr(at + 1), result);
                } else if (hasNext) {
                    result.error = Take(table, *row, arguments[++index], result);
                } else {
                    result.error =
                        "option requires an argument -- " + Quoted(argument.substr(at, 1));
                }
                // The value used up the rest of the cluster or the next argument, so no flags
                // remain to be read here.
                break;
            }
        }
        // "--help --bogus" therefore succeeds, while "--bogus --help" fails at the first argument.
        // The error test comes first because taken is also set for an option whose value was
        // refused.
        if (result.error.empty() && taken != nullptr && taken->endsParsing) break;
    }
    // Options found before an error stay in the result and ParseWith still applies them, so a
    // caller has to look at error before relying on the options.
    return result;
}

ParseResult Parse(std::span<const char* const> arguments, std::span<const OptionRow> table) {
    return ParseWith(arguments, table, Operands::kRefused);
}

std::string BugReportLines() {
    return "Report bugs to: " + std::string(build::kBugAddress) +
           "\nCorvo Application Generator home page: <" + std::string(build::kHomePage) + ">\n";
}

std::string CopyrightLines() {
    return "Copyright (C) 2026 Corvo\n"
           "License MIT: <https://opensource.org/licenses/MIT>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string Usage(std::span<const OptionRow> table) {
    // Each option's forms, then its help text in one column after the widest forms.
    std::vector<std::string> forms;
    std::size_t width = 0;
    for (const OptionRow& row : table) {
        // Both prefixes are six characters wide, "  -h, " or six blanks, so the long names line
        // up.
        std::string form =
            row.shortName != '\0' ? std::string("  -") + row.shortName + ", " : std::string(6, ' ');
        form += "--" + std::string(row.longName);
        if (!row.values.empty()) form += "=" + std::string(row.values);
        // The widest form of the table above is "--color=24bit|256" with its prefix, 23
        // characters, which puts the help texts after 25.
        width = std::max(width, form.size());
        forms.push_back(std::move(form));
    }
    std::string usage(kUsageLead);
    for (std::size_t i = 0; i < table.size(); ++i) {
        // width is the maximum of all form sizes, so the unsigned subtraction cannot wrap and at
        // least two blanks separate form and help.
        usage += forms[i] + std::string(width + 2 - forms[i].size(), ' ');
        usage += std::string(table[i].help) + "\n";
    }
    usage += kUsageTail;
    usage += BugReportLines();
    return usage;
}

}  // namespace corvo::command_line
