// The member and export commands: their command lines (--data DIR anywhere among them), the
// storage opened on the folder as the server opens it, and one line for every refusal.
#include "board/commands.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/inbox.h"
#include "board/members.h"
#include "board/storage.h"
#include "board/upload.h"
#include "platform/command_line.h"

namespace corvo::board {
namespace {

constexpr int kExitFailure = 1;

constexpr std::string_view kMemberUsage =
    "usage: corvo-board member add NAME --data DIR\n"
    "       corvo-board member list --data DIR\n"
    "       corvo-board member remove NAME --data DIR\n";
constexpr std::string_view kExportUsage =
    "usage: corvo-board export --data DIR OUTDIR [--since TIME]\n"
    "TIME is UTC: 2027-01-02, 2027-01-02T21:30 or 2027-01-02T21:30:05\n";

// The views carry no terminating zero of their own, so they are printed with an explicit length.
// The usage texts already end in a newline, which is why the format adds none after them.
// Returning the exit status lets a command end with a single return statement.
int Usage(std::string_view usage, std::string_view problem) {
    std::fprintf(stderr, "corvo-board: %.*s\n%.*s", static_cast<int>(problem.size()),
                 problem.data(), static_cast<int>(usage.size()), usage.data());
    return command_line::kExitUsage;
}

// For a command line that was well formed but whose work failed: one line without the usage text,
// and a status for the caller to return.
int Fail(std::string_view problem) {
    std::fprintf(stderr, "corvo-board: %.*s\n", static_cast<int>(problem.size()), problem.data());
    return kExitFailure;
}

// The operands and the values of the options named, --NAME VALUE or --NAME=VALUE; false with
// `problem` set for an option not named or one without its value.
bool Parse(int count, char** arguments, const std::vector<std::string_view>& names,
           std::vector<std::string_view>& operands, std::vector<std::string>& values,
           std::string& problem) {
    // One slot per name, in the order of names, so callers may index values without looking
    // whether the option came. An option left out and one given as --NAME= both read as an empty
    // string.
    values.assign(names.size(), {});
    for (int i = 0; i < count; ++i) {
        std::string_view argument = arguments[i];
        // Only a double dash marks an option: -x is taken as an operand, and a bare -- fails below
        // as an option with an empty name.
        if (!argument.starts_with("--")) {
            operands.push_back(argument);
            continue;
        }
        argument.remove_prefix(2);
        std::optional<std::string_view> value;
        // The cut is at the first equals sign, so --data=a=b names data and gives it a=b. An empty
        // value after the sign still counts as given and does not take the next argument.
        if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
        }
        std::size_t index = 0;
        while (index < names.size() && names[index] != argument) ++index;
        // The name is judged before the value, so an unknown option at the end of the line is
        // reported as unknown, not as lacking a value.
        if (index == names.size()) {
            problem = "unrecognized option '--" + std::string(argument) + "'";
            return false;
        }
        if (!value) {
            if (i + 1 == count) {
                problem = "option '--" + std::string(argument) + "' requires a value";
                return false;
            }
            // The next argument is consumed whatever it looks like: --data --since makes --since
            // the folder.
            value = arguments[++i];
        }
        // An option given twice keeps its last value.
        values[index] = std::string(*value);
    }
    return true;
}

}  // namespace

// The whole command line is checked before the storage is opened, so a usage mistake leaves the
// data folder untouched.
int MemberCommand(int count, char** arguments) {
    std::vector<std::string_view> operands;
    std::vector<std::string> values;
    std::string problem;
    if (!Parse(count, arguments, {"data"}, operands, values, problem)) {
        return Usage(kMemberUsage, problem);
    }
    const std::string& data = values[0];
    if (data.empty()) return Usage(kMemberUsage, "member needs --data DIR");
    if (operands.empty()) return Usage(kMemberUsage, "member needs add, list or remove");
    const std::string_view action = operands[0];
    const bool named = action == "add" || action == "remove";
    if (!named && action != "list") {
        return Usage(kMemberUsage, "unknown member command '" + std::string(action) + "'");
    }
    // The count includes the action itself: two operands for add NAME or remove NAME, one for
    // list.
    if (operands.size() != (named ? 2u : 1u)) {
        return Usage(kMemberUsage, named ? "member " + std::string(action) + " takes one NAME"
                                         : std::string("member list takes no operand"));
    }

    Storage storage;
    if (std::string error = storage.Open(data, 0); !error.empty()) return Fail(error);
    if (action == "add") {
        std::string token;
        if (std::string error = AddMember(storage, operands[1], token); !error.empty()) {
            return Fail(error);
        }
        // The token alone on standard output, for a pipe; the word about it beside it.
        std::fprintf(stderr,
                     "corvo-board: %.*s's token follows; it is shown this once and only its "
                     "hash is kept\n",
                     static_cast<int>(operands[1].size()), operands[1].data());
        std::printf("%s\n", token.c_str());
        // printf may only fill the buffer; the flush brings out a failed write, such as a full
        // disk behind a redirection, while the exit status can still tell of it.
        return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the token");
    }
    if (action == "remove") {
        // Kept apart from the error text, so that a name nobody has is told from storage that
        // failed; both end with the failure status.
        bool removed = false;
        if (std::string error = RemoveMember(storage, operands[1], removed); !error.empty()) {
            return Fail(error);
        }
        if (!removed) return Fail("there is no member named " + std::string(operands[1]));
        return 0;
    }
    std::vector<Member> members;
    if (std::string error = ListMembers(storage, members); !error.empty()) return Fail(error);
    for (const Member& member : members) {
        // One member a line, the name and the creation time parted by a tab, so that a script can
        // split them.
        std::printf("%s\t%s\n", member.name.c_str(), IsoTime(member.createdMs).c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the list");
}

// Follows the same order as MemberCommand: parse, check the operands, and only then open the
// storage. values[0] is the data folder and values[1] the time, as the names are listed in the
// call to Parse.
int ExportCommand(int count, char** arguments) {
    std::vector<std::string_view> operands;
    std::vector<std::string> values;
    std::string problem;
    if (!Parse(count, arguments, {"data", "since"}, operands, values, problem)) {
        return Usage(kExportUsage, problem);
    }
    if (values[0].empty()) return Usage(kExportUsage, "export needs --data DIR");
    if (operands.size() != 1) return Usage(kExportUsage, "export takes one OUTDIR");
    std::optional<int64_t> since;
    // Without a time, since stays empty and is handed on so. A time that cannot be read is a usage
    // error, found before the storage is opened.
    if (!values[1].empty()) {
        since = ParseTime(values[1]);
        if (!since) return Usage(kExportUsage, "invalid time '" + values[1] + "' for --since");
    }
    Storage storage;
    if (std::string error = storage.Open(values[0], 0); !error.empty()) return Fail(error);
    int written = 0;
    if (std::string error = ExportApplications(storage, std::string(operands[0]), since, written);
        !error.empty()) {
        return Fail(error);
    }
    // The summary goes to standard error, like the other messages here. The plural covers none as
    // well: 0 applications, 1 application, 2 applications.
    std::fprintf(stderr, "corvo-board: %d application%s written to %.*s\n", written,
                 written == 1 ? "" : "s", static_cast<int>(operands[0].size()), operands[0].data());
    return 0;
}

}  // namespace corvo::board
