// corvo-read: reads the answer files that the Corvo Application Generator writes and shows them as
// text, as JSON, or typed again on the questionnaire screen. Every file named is read; a bad one
// gets a one-line error on standard error and makes the exit status 1.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "corvo_build.h"
#include "hosts/terminal/terminal.h"
#include "hosts/window/window.h"
#include "platform/command_line.h"
#include "platform/lifecycle.h"
#include "reader/application.h"
#include "reader/output.h"
#include "reader/replay.h"

namespace {

using namespace corvo::reader;

// Lines of the help stay within 79 columns; the bug-report lines follow.
constexpr std::string_view kHelp =
    "Usage: corvo-read [--json | --replay [--window]] FILE...\n"
    "Show the answer files of the Corvo Application Generator (vododara.app, sent\n"
    "in as yourhandle.app) the way the applicants saw their answers.\n"
    "\n"
    "Without an option, print for each file its role, then every answer under its\n"
    "label as it stood on the applicant's screen; keys the screen does not show\n"
    "plainly appear as <Up>, <F1>, <Esc>, ^C.\n"
    "\n"
    "      --json     print one JSON object per file and line: the role and, per\n"
    "                 answer, the label, the text, the keys as typed and how it\n"
    "                 ended (\"enter\", \"limit\", \"cut short\")\n"
    "      --replay   show each application on the questionnaire screen and type\n"
    "                 its answers again; any key skips to the next answer, Esc ends\n"
    "      --window   with --replay, show it as the PC's screen in a window of its\n"
    "                 own (taken by itself when there is no terminal but a\n"
    "                 graphical display)\n"
    "  -h, --help     display this help and exit\n"
    "  -V, --version  output version information and exit\n"
    "\n"
    "Without a terminal, --replay needs DISPLAY or WAYLAND_DISPLAY; in a terminal,\n"
    "CORVO_COLOR=24bit or 256 sets the colours as for corvo.\n"
    "\n"
    "Exit status: 0 when every file was read whole; 1 when a file is missing,\n"
    "unreadable, not an answer file or cut short (the other files are still\n"
    "read); 2 for a wrong command line.\n"
    "\n";

// No applicant types this much: a larger file is not an answer file, and is not read into memory.
constexpr off_t kMaxFileBytes = 4 << 20;
constexpr std::size_t kFlushBytes = 1 << 16;

enum class Mode { kText, kJson, kReplay };

std::string gOut;

void Flush() {
    if (gOut.empty()) return;
    if (std::fwrite(gOut.data(), 1, gOut.size(), stdout) != gOut.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "corvo-read: cannot write to standard output: %s\n",
                     std::strerror(errno));
        std::exit(1);
    }
    gOut.clear();
}

void ReportBad(std::string_view name, std::string_view problem) {
    Flush();
    std::string line = "corvo-read: ";
    AppendShownName(name, line);
    line += ": ";
    line += problem;
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

// Reads a whole regular file; returns what is wrong, or an empty text.
std::string ReadWholeFile(const char* name, std::vector<uint8_t>& bytes) {
    // Non-blocking, so that a FIFO under the name cannot hold the reader up before it is refused.
    const int fd = open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    std::string problem;
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        problem = std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
        problem = "is a folder";
    } else if (!S_ISREG(status.st_mode)) {
        problem = "not a regular file";
    } else if (status.st_size > kMaxFileBytes) {
        problem = "not an answer file: larger than 4 MiB";
    } else {
        // One byte more than the size tells a file that grew while it was read.
        bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
        std::size_t used = 0;
        while (used < bytes.size()) {
            const ssize_t count = read(fd, bytes.data() + used, bytes.size() - used);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                problem = std::strerror(errno);
                break;
            }
            if (count == 0) break;
            used += static_cast<std::size_t>(count);
        }
        bytes.resize(used);
        if (problem.empty() && used > static_cast<std::size_t>(status.st_size)) {
            problem = "changed while it was read";
        }
    }
    close(fd);
    return problem;
}

// A wrong command line: the problem, then the help, on standard error (as corvo does).
int Usage(std::string_view problem) {
    const std::string text = "corvo-read: " + std::string(problem) + "\n" + std::string(kHelp) +
                             corvo::command_line::BugReportLines();
    std::fputs(text.c_str(), stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    corvo::lifecycle::SetProgramName("corvo-read");
    Mode mode = Mode::kText;
    bool window = false;
    std::vector<const char*> files;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (optionsEnd || argument.empty() || argument[0] != '-' || argument == "-") {
            files.push_back(argv[i]);
        } else if (argument == "--") {
            optionsEnd = true;
        } else if (argument == "-h" || argument == "--help") {
            gOut = std::string(kHelp) + corvo::command_line::BugReportLines();
            Flush();
            return 0;
        } else if (argument == "-V" || argument == "--version") {
            gOut = "corvo-read (Corvo Application Generator) " +
                   std::string(corvo::build::kVersion) + "\n" +
                   corvo::command_line::CopyrightLines();
            Flush();
            return 0;
        } else if (argument == "--window") {
            window = true;
        } else if (argument == "--json" || argument == "--replay") {
            const Mode chosen = argument == "--json" ? Mode::kJson : Mode::kReplay;
            if (mode != Mode::kText && mode != chosen)
                return Usage("--json and --replay exclude each other");
            mode = chosen;
        } else {
            std::string problem = "unrecognized option '";
            AppendShownName(argument, problem);
            return Usage(problem + "'");
        }
    }
    if (files.empty()) return Usage("no file named");
    if (window && mode != Mode::kReplay) return Usage("--window goes with --replay");
    ReplayConsole console = window ? ReplayConsole::kWindow : ReplayConsole::kTerminal;
    if (mode == Mode::kReplay && !window && !corvo::terminal::ControllingTerminalAvailable()) {
        if (!corvo::window::DisplayAvailable()) {
            std::fputs("corvo-read: --replay needs a terminal or a graphical display\n", stderr);
            return 1;
        }
        console = ReplayConsole::kWindow;
    }

    int exitCode = 0;
    std::vector<uint8_t> bytes;
    Application application;
    std::vector<Application> replayed;
    bool firstText = true;
    for (const char* name : files) {
        const std::string problem = ReadWholeFile(name, bytes);
        if (!problem.empty()) {
            ReportBad(name, problem);
            exitCode = 1;
            continue;
        }
        ReadApplication(bytes, application);
        const bool readable =
            application.role >= 0 && application.outcome != Outcome::kNotAnswerFile;
        if (readable) {
            switch (mode) {
                case Mode::kText:
                    if (!firstText) gOut += '\n';
                    firstText = false;
                    AppendText(name, application, gOut);
                    break;
                case Mode::kJson:
                    AppendJson(name, application, gOut);
                    break;
                case Mode::kReplay:
                    replayed.push_back(application);
                    break;
            }
            if (gOut.size() >= kFlushBytes) Flush();
        }
        if (application.outcome != Outcome::kComplete) {
            ReportBad(name, application.problem);
            exitCode = 1;
        }
    }
    Flush();
    if (mode == Mode::kReplay && !replayed.empty()) Replay(replayed, console, exitCode);
    return exitCode;
}
