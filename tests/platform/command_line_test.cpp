// The command-line parser over its option table: what each form of argument asks for, the
// one-line error of each bad form, and the usage text drawn from the table.
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvo::command_line {
namespace {

// The list holds only what follows the program's name, so an empty vector stands for a run with no
// arguments. No table is passed here, which leaves Parse on its default one; the test with its own
// table calls Parse directly.
ParseResult ParseLine(const std::vector<const char*>& arguments) {
    return Parse(std::span<const char* const>(arguments.data(), arguments.size()));
}

// Labels a failed case with its command line. Each argument gets a space in front, so the text
// joins straight onto the message; an empty list would print nothing and shows as "(none)"
// instead.
std::string Shown(const std::vector<const char*>& arguments) {
    std::string line;
    for (const char* argument : arguments) line += std::string(" ") + argument;
    return line.empty() ? "(none)" : line;
}

TEST(CommandLine, GoodLines) {
    // The last field has a default, so rows that don't ask for the window can leave it out.
    struct Case {
        std::vector<const char*> arguments;
        bool help;
        bool version;
        bool window = false;
    };
    // Reading stops at the first option that only prints. In "-hV" the h sets help and V is never
    // reached, and in "-Vx" the x, an error by itself, goes unread. "--window" doesn't stop it, so
    // "--window --help" sets both.
    const Case cases[] = {
        {{}, false, false},
        {{"--window"}, false, false, true},
        {{"--w"}, false, false, true},
        {{"--window", "--help"}, true, false, true},
        {{"--help"}, true, false},
        {{"-h"}, true, false},
        {{"--version"}, false, true},
        {{"-V"}, false, true},
        {{"--he"}, true, false},  // a unique beginning of a long name
        {{"--v"}, false, true},
        {{"--"}, false, false},                // ends the options, nothing after it
        {{"--help", "--bogus"}, true, false},  // the program only prints: the rest is not read
        {{"-hV"}, true, false},                // the first of a cluster that ends parsing wins
        {{"-Vx"}, false, true},
        {{"--version", "--help"}, false, true},
    };
    for (const Case& c : cases) {
        const ParseResult result = ParseLine(c.arguments);
        EXPECT_EQ(result.error, "") << Shown(c.arguments);
        EXPECT_EQ(result.options.help, c.help) << Shown(c.arguments);
        EXPECT_EQ(result.options.version, c.version) << Shown(c.arguments);
        EXPECT_EQ(result.options.window, c.window) << Shown(c.arguments);
    }
}

TEST(CommandLine, BadLinesGiveOneLine) {
    struct Case {
        std::vector<const char*> arguments;
        std::string error;
    };
    // The first bad argument decides the message: "-xh" names x although h is valid. A shortened
    // name is reported in full, so "--he=yes" speaks of '--help'. After "--" everything is an
    // operand, even "-h", while "--" alone is no error.
    const Case cases[] = {
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"--"}, ""},
        {{"--="}, "unrecognized option '--'"},
        {{"-x"}, "invalid option -- 'x'"},
        {{"-xh"}, "invalid option -- 'x'"},
        {{"stray"}, "extra operand 'stray'"},
        {{"-"}, "extra operand '-'"},
        {{"--", "-h"}, "extra operand '-h'"},
        {{"--bogus", "--help"}, "unrecognized option '--bogus'"},
        {{"--help=yes"}, "option '--help' doesn't allow an argument"},
        {{"--he=yes"}, "option '--help' doesn't allow an argument"},
        // A terminal's control sequence in an argument is shown, never sent.
        {{"\x1b[2J"}, "extra operand '\\x1B[2J'"},
        {{"--\xff"}, "unrecognized option '--\\xFF'"},
    };
    for (const Case& c : cases) {
        const ParseResult result = ParseLine(c.arguments);
        EXPECT_EQ(result.error, c.error) << Shown(c.arguments);
        EXPECT_EQ(result.error.find('\n'), std::string::npos) << Shown(c.arguments);
    }
}

// A table with options that take values and long names that share a beginning; each option
// writes what it was given here.
std::string gApplied;

// Both long names begin with "col", so "--colo" fits one row and "--col" fits two. A filled values
// field lists the accepted arguments, split at the bar; an empty one makes the option a plain
// flag. A '\0' short name means there is no short form.
constexpr OptionRow kValueTable[] = {
    {.shortName = 'c',
     .longName = "colour",
     .values = "24bit|256",
     .help = "the colour depth",
     .endsParsing = false,
     .apply = [](Options&,
                 std::string_view value) { gApplied += "colour=" + std::string(value) + ";"; }},
    {.shortName = '\0',
     .longName = "column",
     .values = "",
     .help = "a flag with the long form only",
     .endsParsing = false,
     .apply = [](Options&, std::string_view) { gApplied += "column;"; }},
};

TEST(CommandLine, OptionsWithValues) {
    struct Case {
        std::vector<const char*> arguments;
        std::string applied;
        std::string error;
    };
    // A value may follow an equals sign, stand as the next argument or be joined to the short
    // letter. The error rows expect nothing applied: a refused or missing value must not reach the
    // row's function.
    const Case cases[] = {
        {{"--colour=256"}, "colour=256;", ""},
        {{"--colour", "24bit"}, "colour=24bit;", ""},
        {{"--colo=256"}, "colour=256;", ""},
        {{"-c256"}, "colour=256;", ""},
        {{"-c", "256"}, "colour=256;", ""},
        {{"--column", "--colour=256"}, "column;colour=256;", ""},
        {{"--colour=8bit"},
         "",
         "invalid argument '8bit' for '--colour'; valid arguments are '24bit', '256'"},
        {{"--colour="},
         "",
         "invalid argument '' for '--colour'; valid arguments are '24bit', '256'"},
        {{"--colour"}, "", "option '--colour' requires an argument"},
        {{"-c"}, "", "option requires an argument -- 'c'"},
        {{"--col"}, "", "option '--col' is ambiguous; possibilities: '--colour' '--column'"},
        {{"--column=1"}, "", "option '--column' doesn't allow an argument"},
    };
    for (const Case& c : cases) {
        // The rows' functions append to this one string, so text left from the case before would
        // spoil the comparison.
        gApplied.clear();
        const ParseResult result = Parse(
            std::span<const char* const>(c.arguments.data(), c.arguments.size()), kValueTable);
        EXPECT_EQ(result.error, c.error) << Shown(c.arguments);
        EXPECT_EQ(gApplied, c.applied) << Shown(c.arguments);
    }
    const std::string usage = Usage(kValueTable);
    // The help text starts in one column: the longest option takes 24 characters and two spaces
    // follow, so "--column", ending at 14, is padded with 12. Without a short form the row is
    // still indented by six, which keeps the long names aligned.
    EXPECT_NE(usage.find("\n  -c, --colour=24bit|256  the colour depth\n"), std::string::npos)
        << usage;
    EXPECT_NE(usage.find("\n      --column            a flag with the long form only\n"),
              std::string::npos)
        << usage;
}

TEST(CommandLine, ColorForcesTheDepth) {
    // With no option given the colour stays empty, which tells an unforced depth from a forced
    // one.
    const std::vector<std::pair<std::vector<const char*>, std::string_view>> good = {
        {{}, ""}, {{"--color=24bit"}, "24bit"}, {{"--color", "256"}, "256"}, {{"--co=256"}, "256"}};
    for (const auto& [arguments, color] : good) {
        const ParseResult result = ParseLine(arguments);
        EXPECT_EQ(result.error, "") << Shown(arguments);
        EXPECT_EQ(result.options.color, color) << Shown(arguments);
    }
    EXPECT_EQ(ParseLine({"--color=truecolor"}).error,
              "invalid argument 'truecolor' for '--color'; valid arguments are '24bit', '256'");
}

TEST(CommandLine, UsageListsEveryOptionInOneColumn) {
    const std::string usage = Usage();
    // Searching backwards from position 0 can match only at the very start, so this checks a
    // prefix.
    EXPECT_EQ(usage.rfind("Usage: corvo [OPTION]...\n", 0), 0u) << usage;
    EXPECT_NE(usage.find("\n  -h, --help             display this help and exit\n"),
              std::string::npos)
        << usage;
    EXPECT_NE(usage.find("\n  -V, --version          output version information and exit\n"),
              std::string::npos)
        << usage;
    // The text searched for ends in the middle of the help sentence, so the rest of its wording
    // can change without failing here.
    EXPECT_NE(usage.find("\n      --color=24bit|256  draw in 24-bit colour or the nearest of 256"),
              std::string::npos)
        << usage;
    // GNU's last lines: where to report bugs, then the home page.
    const std::string bugLines = BugReportLines();
    EXPECT_EQ(bugLines.rfind("Report bugs to: ", 0), 0u) << bugLines;
    EXPECT_NE(bugLines.find("\nCorvo Application Generator home page: <"), std::string::npos)
        << bugLines;
    // Must stop the test when it fails: the sizes are unsigned, so a shorter usage text would wrap
    // the subtraction below and substr would throw.
    ASSERT_GE(usage.size(), bugLines.size());
    EXPECT_EQ(usage.substr(usage.size() - bugLines.size()), bugLines) << usage;
    // The loop below measures only lines that end in a newline; a last line without one would
    // escape it.
    EXPECT_EQ(usage.back(), '\n');
    std::size_t start = 0;
    for (std::size_t end = usage.find('\n'); end != std::string::npos;
         start = end + 1, end = usage.find('\n', start)) {
        // The newline isn't counted, so a line may hold at most 79 bytes.
        EXPECT_LT(end - start, 80u) << usage.substr(start, end - start);
    }
}

}  // namespace
}  // namespace corvo::command_line
