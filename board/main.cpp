// corvo-board: the board that serves the interview page, receives the finished applications and
// holds the members' inbox. One executable with subcommands; "serve" runs the board until
// SIGTERM or SIGINT, "member" and "export" work on its data folder.
#include <signal.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "board/attempt_limit.h"
#include "board/commands.h"
#include "board/inbox.h"
#include "board/on_receive.h"
#include "board/rate_limit.h"
#include "board/server.h"
#include "board/site.h"
#include "board/storage.h"
#include "corvo_build.h"
#include "platform/command_line.h"
#include "reader/application.h"

namespace {

using namespace corvo::board;

// Picks a command from the first argument and, for "serve", runs the board from start to stop.
// Serve fills a ServeOptions through the kServeOptions table, which Help also prints, then blocks
// the ending signals before it opens the storage, the site and the receive program and starts the
// server. The server reaches these through a Board of pointers to Serve's own variables, so they
// must outlive it. The main thread then waits for a signal and shuts the parts down, the server
// first. Wrong command lines leave through Usage, failed starts through Fail.
constexpr int kExitFailure = 1;

// Ends with the heading for the serve options because Help puts the lines made from kServeOptions
// right after it, and kHelpEnd after those.
constexpr std::string_view kHelp =
    "Usage: corvo-board COMMAND [OPTION]...\n"
    "The board of the Corvo Application Generator: serves the interview page,\n"
    "receives the finished applications into an SQLite database and gives them to\n"
    "the group's members.\n"
    "\n"
    "Commands:\n"
    "  serve --data DIR [OPTION]...   serve the page and take uploads until SIGTERM\n"
    "  member add NAME --data DIR     add a member and print its token, once\n"
    "  member list --data DIR         list the members\n"
    "  member remove NAME --data DIR  remove a member; its token stops working\n"
    "  export --data DIR OUTDIR [--since TIME]\n"
    "                                 write each application into OUTDIR as\n"
    "                                 RECEIPT-HANDLE.app for corvo-read (TIME in\n"
    "                                 UTC: 2027-01-02 or 2027-01-02T21:30)\n"
    "\n"
    "Options of serve:\n";

constexpr std::string_view kHelpEnd =
    "\n"
    "  -h, --help     display this help and exit\n"
    "  -V, --version  output version information and exit\n"
    "\n"
    "Applications are POSTed to /api/applications, the body the answer file's\n"
    "bytes exactly; the page finds the API through /board.json. Members read them\n"
    "at /inbox/ in the site, or through GET /api/applications with the header\n"
    "Authorization: Bearer TOKEN.\n"
    "\n"
    "Exit status: 0 after SIGTERM or SIGINT, 1 when the board cannot start, 2 for\n"
    "a wrong command line.\n"
    "\n";

// The values that hold when an option isn't given. The help texts in kServeOptions repeat several
// of them as plain words, such as 10 uploads and 1 GiB, so a default changed here must be changed
// there too. maxUploadBytes has no option and keeps the reader's own limit.
struct ServeOptions {
    std::string data;
    std::string site;
    std::string onReceive;
    ServerSettings server;
    int uploadsPerHour = 10;
    int tokenRefusals = kRefusalsPerWindow;
    unsigned onReceiveSeconds = kNoticeTimeout.count();
    uint64_t maxStoredBytes = uint64_t{1} << 30;
    uint64_t maxUploadBytes = corvo::reader::kMaxApplicationBytes;
};

// Takes the whole text as an unsigned decimal number. from_chars accepts no sign here, so "-1" and
// "+5" fail, and "10x" fails because parsing stops before the end.
bool ParseCount(std::string_view text, uint64_t& value) {
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

template <typename Number>
bool SetCount(std::string_view text, Number& field) {
    uint64_t value = 0;
    if (!ParseCount(text, value) ||
        value > static_cast<uint64_t>(std::numeric_limits<Number>::max())) {
        return false;
    }
    field = static_cast<Number>(value);
    return true;
}

// One row serves both parsing and help. The name is written without its dashes, as Serve strips
// them before it compares.
struct ServeOption {
    std::string_view name;
    std::string_view value;  // how the help names the value
    std::string_view help;
    // A plain function pointer, so the lambdas in the table can't capture and reach their field
    // through the options passed in. False means that the value is refused, which Serve turns into
    // a usage error.
    bool (*apply)(ServeOptions& options, std::string_view value);
};

// A new option needs only a row here and a field to write to. The text options assign first and
// then test the field, so an empty value, as in "--site=", is refused.
constexpr auto kServeOptions = std::to_array<ServeOption>({
    {"data", "DIR", "keep the database in DIR/board.sqlite (required)",
     [](ServeOptions& o, std::string_view v) { return !(o.data = v).empty(); }},
    {"listen", "ADDR:PORT", "listen there (127.0.0.1:8080; [::1]:PORT for IPv6; port 0: any)",
     [](ServeOptions& o, std::string_view v) { return !(o.server.listen = v).empty(); }},
    {"site", "DIR", "serve the web site built into DIR (./dev.sh web: build-web/site)",
     [](ServeOptions& o, std::string_view v) { return !(o.site = v).empty(); }},
    {"tls-cert", "FILE", "answer over HTTPS with this PEM certificate (with --tls-key)",
     [](ServeOptions& o, std::string_view v) { return !(o.server.tlsCert = v).empty(); }},
    {"tls-key", "FILE", "the certificate's PEM private key",
     [](ServeOptions& o, std::string_view v) { return !(o.server.tlsKey = v).empty(); }},
    {"uploads-per-hour", "N", "uploads one address may make in an hour (10; 0: no limit)",
     [](ServeOptions& o, std::string_view v) { return SetCount(v, o.uploadsPerHour); }},
    {"max-stored-bytes", "N", "refuse uploads once the files stored reach N bytes (1 GiB)",
     [](ServeOptions& o, std::string_view v) { return SetCount(v, o.maxStoredBytes); }},
    {"timeout", "SECONDS", "close a connection idle this long (15)",
     [](ServeOptions& o, std::string_view v) {
         // SetCount lets 0 through, since 0 has a meaning for some options, such as no limit for
         // uploads-per-hour. Where it has none, the row tests for it as here.
         return SetCount(v, o.server.timeoutSeconds) && o.server.timeoutSeconds > 0;
     }},
    {"connections-per-address", "N", "connections one address may hold at once (8)",
     [](ServeOptions& o, std::string_view v) {
         return SetCount(v, o.server.connectionsPerAddress) && o.server.connectionsPerAddress > 0;
     }},
    {"token-refusals", "N", "wrong tokens one address may send in 10 minutes (10)",
     [](ServeOptions& o, std::string_view v) {
         return SetCount(v, o.tokenRefusals) && o.tokenRefusals > 0;
     }},
    {"on-receive", "PROGRAM", "run PROGRAM RECEIPT FILE for each new application",
     [](ServeOptions& o, std::string_view v) { return !(o.onReceive = v).empty(); }},
    {"on-receive-seconds", "N", "kill the --on-receive program after N seconds (30)",
     [](ServeOptions& o, std::string_view v) {
         return SetCount(v, o.onReceiveSeconds) && o.onReceiveSeconds > 0;
     }},
    {"threads", "N", "threads answering requests (4)",
     [](ServeOptions& o,
        std::string_view v) { return SetCount(v, o.server.threads) && o.server.threads > 0; }},
});

std::string Help() {
    std::string text(kHelp);
    for (const ServeOption& option : kServeOptions) {
        std::string form = "      --" + std::string(option.name) + "=" + std::string(option.value);
        // Pads the option to 34 columns so that the descriptions line up, and leaves at least one
        // space after a longer one. "--connections-per-address=N" with its indent is 33 characters
        // and gets exactly one.
        form.resize(std::max<std::size_t>(form.size() + 1, 34), ' ');
        text += form + std::string(option.help) + "\n";
    }
    text += kHelpEnd;
    return text + corvo::command_line::BugReportLines();
}

// For mistakes on the command line: the problem and the whole help go to stderr. Failures while
// starting use Fail instead, which prints no help and gives another exit status.
int Usage(std::string_view problem) {
    const std::string text = "corvo-board: " + std::string(problem) + "\n" + Help();
    std::fputs(text.c_str(), stderr);
    return corvo::command_line::kExitUsage;
}

int Fail(std::string_view problem) {
    // A string_view need not end in a null character, so its length is passed along with the
    // pointer.
    std::fprintf(stderr, "corvo-board: %.*s\n", static_cast<int>(problem.size()), problem.data());
    return kExitFailure;
}

// The arguments begin after the word "serve". Options are applied in the order given, so a
// repeated one replaces the earlier value, and --help ends the run as soon as it is reached.
int Serve(int count, char** arguments) {
    ServeOptions options;
    for (int i = 0; i < count; ++i) {
        std::string_view argument = arguments[i];
        if (argument == "-h" || argument == "--help") {
            std::fputs(Help().c_str(), stdout);
            return 0;
        }
        if (!argument.starts_with("--"))
            return Usage("serve takes no operand '" + std::string(argument) + "'");
        argument.remove_prefix(2);
        std::string_view value;
        bool hasValue = false;
        // Both "--data=DIR" and "--data DIR" are taken. The split is at the first '=', so a value
        // may contain more of them. hasValue tells "--data=", an empty value, from "--data", whose
        // value is the next argument.
        if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
            hasValue = true;
        }
        const ServeOption* found = nullptr;
        for (const ServeOption& option : kServeOptions) {
            if (option.name == argument) found = &option;
        }
        if (!found) return Usage("unrecognized option '--" + std::string(argument) + "'");
        if (!hasValue) {
            if (i + 1 == count)
                return Usage("option '--" + std::string(argument) + "' requires a value");
            // Moves the loop's index on as well, so the value isn't read again as an option.
            value = arguments[++i];
        }
        if (!found->apply(options, value)) {
            return Usage("invalid value '" + std::string(value) + "' for --" +
                         std::string(argument));
        }
    }
    if (options.data.empty()) return Usage("serve needs --data DIR");
    // True when just one of the two is given; both or neither is fine.
    if (options.server.tlsCert.empty() != options.server.tlsKey.empty()) {
        return Usage("--tls-cert and --tls-key go together");
    }

    // The signals that end the board wait for sigwait below; every thread started after this
    // inherits the mask, so none of them is interrupted by one.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    // A write to a connection that the client has closed then fails with EPIPE instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);

    // The storage, the limits and the other parts are declared before the server. Variables are
    // destroyed in reverse order, so on an early return the server goes before what its handlers
    // use.
    Storage storage;
    if (std::string error = storage.Open(options.data, options.maxStoredBytes); !error.empty()) {
        return Fail(error);
    }
    Site site;
    if (!options.site.empty()) {
        if (std::string error = site.Open(options.site); !error.empty()) return Fail(error);
    }
    RateLimit uploads(options.uploadsPerHour);
    AttemptLimit refusals(options.tokenRefusals, kRefusalWindow);
    OnReceive onReceive;
    if (!options.onReceive.empty()) {
        if (std::string error = onReceive.Start(options.onReceive, options.data,
                                                std::chrono::seconds(options.onReceiveSeconds));
            !error.empty()) {
            return Fail(error);
        }
    }
    Server server;
    // Holds only pointers to the variables above. An absent site or receive program is passed as
    // null, which the handlers take as not configured.
    const Board board{.storage = &storage,
                      .site = options.site.empty() ? nullptr : &site,
                      .uploads = &uploads,
                      .maxUploadBytes = options.maxUploadBytes,
                      .refusals = &refusals,
                      .onReceive = onReceive.Started() ? &onReceive : nullptr};
    if (std::string error = server.Start(options.server, board, BoardRoutes()); !error.empty()) {
        return Fail(error);
    }
    std::printf("corvo-board: listening on %s (data %s/%s, %s)\n", server.Url().c_str(),
                options.data.c_str(), std::string(kDatabaseName).c_str(),
                options.site.empty() ? "no site" : ("site " + options.site).c_str());
    // stdout is buffered in blocks when it isn't a terminal, so without the flush a log or a
    // program waiting for this line wouldn't see it while the board runs.
    std::fflush(stdout);

    // This name hides the signal function from here to the end of Serve.
    int signal = 0;
    // Works because the signals were blocked beforehand: one that arrived during the start is
    // still pending and is taken here at once.
    sigwait(&ending, &signal);
    std::printf("corvo-board: %s: finishing the uploads in flight\n", strsignal(signal));
    std::fflush(stdout);
    // The server stops first, since its handlers reach onReceive and the storage through the
    // board's pointers. The storage closes last.
    server.Stop();
    onReceive.Stop();
    storage.Close();
    std::printf("corvo-board: stopped\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Without arguments the command is empty, which gets its own message below. A command that
    // matches means argc is at least 2, so argc - 2 can't be negative in the calls that skip the
    // program's name and the command.
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "-h" || command == "--help") {
        std::fputs(Help().c_str(), stdout);
        return 0;
    }
    if (command == "-V" || command == "--version") {
        std::printf("corvo-board %.*s\n%s", static_cast<int>(corvo::build::kVersion.size()),
                    corvo::build::kVersion.data(), corvo::command_line::CopyrightLines().c_str());
        return 0;
    }
    if (command == "serve") return Serve(argc - 2, argv + 2);
    if (command == "member") return MemberCommand(argc - 2, argv + 2);
    if (command == "export") return ExportCommand(argc - 2, argv + 2);
    if (command.empty()) return Usage("a command is needed");
    return Usage("unknown command '" + std::string(command) + "'");
}
