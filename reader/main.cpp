// corvo-read: reads the answer files that the Corvo Application Generator writes and shows them as
// text, as JSON, or typed again on the questionnaire screen. Every file named is read, a folder
// stands for the regular files in it, and "-" reads names from standard input; a bad file gets
// a one-line error on standard error and makes the exit status 1.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvo_build.h"
#include "hosts/terminal/terminal.h"
#include "hosts/window/display_available.h"
#include "platform/command_line.h"
#include "platform/file.h"
#include "platform/lifecycle.h"
#include "reader/application.h"
#include "reader/output.h"
#include "reader/replay.h"

namespace {

using namespace corvo::reader;

constexpr std::string_view kUsageLine =
    "Usage: corvo-read [--json | --replay [--window]] FILE...\n";

// Lines of the help stay within 79 columns; the bug-report lines follow.
constexpr std::string_view kHelp =
    "Show the answer files of the Corvo Application Generator (vododara.app, sent\n"
    "in as yourhandle.app) the way the applicants saw their answers. A FILE that\n"
    "is a folder stands for every regular file in it, in name order; a FILE of -\n"
    "(or --files-from=-) reads the names, one a line, from standard input.\n"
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
    "      --files-from=-\n"
    "                 read the names to read from standard input, one a line\n"
    "  -h, --help     display this help and exit\n"
    "  -V, --version  output version information and exit\n"
    "\n"
    "Without a terminal, --replay needs DISPLAY or WAYLAND_DISPLAY; in a terminal,\n"
    "CORVO_COLOR=24bit or 256 sets the colours as for corvo.\n"
    "\n"
    "Exit status: 0 when every file was read whole; 1 when a file is missing,\n"
    "unreadable, not an answer file or cut short (the other files are still\n"
    "read); 2 for a wrong command line; in a replay, 129 when its window was\n"
    "closed, 143 when Q left it at the notice that the terminal is too small,\n"
    "and 128 + N when signal N ended it.\n"
    "\n";

// The answer files' size limit (kMaxApplicationBytes) as the messages say it.
constexpr std::size_t kBytesPerMiB = 1024 * 1024;
// Show writes gOut out once it holds 65,536 bytes, so a long run of files neither piles up in
// memory nor costs one write per file.
constexpr std::size_t kFlushBytes = 1 << 16;

struct ReaderOptions {
    bool help = false;
    bool version = false;
    bool json = false;
    bool replay = false;
    bool window = false;
    bool namesFromInput = false;
};

// Each apply only sets a flag; which flags may stand together is settled in main, after the whole
// command line is parsed.
constexpr auto kOptions = std::to_array<corvo::command_line::BasicOptionRow<ReaderOptions>>({
    {.shortName = 'h',
     .longName = "help",
     .values = "",
     .help = "display this help and exit",
     .endsParsing = true,
     .apply = [](ReaderOptions& options, std::string_view) { options.help = true; }},
    {.shortName = 'V',
     .longName = "version",
     .values = "",
     .help = "output version information and exit",
     .endsParsing = true,
     .apply = [](ReaderOptions& options, std::string_view) { options.version = true; }},
    {.longName = "json",
     .values = "",
     .help = "one JSON object per file and line",
     .apply = [](ReaderOptions& options, std::string_view) { options.json = true; }},
    {.longName = "replay",
     .values = "",
     .help = "type each application again on the questionnaire screen",
     .apply = [](ReaderOptions& options, std::string_view) { options.replay = true; }},
    {.longName = "window",
     .values = "",
     .help = "with --replay, show it as the PC's screen in a window of its own",
     .apply = [](ReaderOptions& options, std::string_view) { options.window = true; }},
    {.longName = "files-from",
     .values = "-",
     .help = "read the names to read from standard input, one a line",
     .apply = [](ReaderOptions& options, std::string_view) { options.namesFromInput = true; }},
});

// Worked out once in main, after --json together with --replay has been refused, so the order in
// which the two flags are tested there does not matter.
enum class Mode { kText, kJson, kReplay };

// Output waiting for standard output. Inbox appends to it, and Flush is the one place that writes
// and empties it.
std::string gOut;

// Writes the output gathered to standard output in one call (standard output's own buffer
// would split it in two), and the rest where the system took less.
void Flush() {
    std::string_view left = gOut;
    while (!left.empty()) {
        const ssize_t written = write(STDOUT_FILENO, left.data(), left.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            std::fprintf(stderr, "corvo-read: cannot write to standard output: %s\n",
                         std::strerror(written < 0 ? errno : EIO));
            std::exit(1);
        }
        left.remove_prefix(static_cast<std::size_t>(written));
    }
    gOut.clear();
}

void ReportBad(std::string_view name, std::string_view problem) {
    // Pending output goes first, so that on a terminal the error line stands after the files read
    // before it, not ahead of them.
    Flush();
    std::string line = "corvo-read: ";
    // The name comes from the command line, a folder or standard input and may hold control
    // characters; AppendShownName turns them into '?'.
    AppendShownName(name, line);
    line += ": ";
    line += problem;
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

// A wrong command line: the problem, the usage line and where the help is, on standard error.
int Usage(std::string_view problem) {
    const std::string text = "corvo-read: " + std::string(problem) + "\n" +
                             std::string(kUsageLine) +
                             "Try 'corvo-read --help' for more information.\n";
    std::fputs(text.c_str(), stderr);
    return 2;
}

// The names of the regular files in an open folder (a link counts by what it points to), in
// their byte order; an empty text, or what is wrong.
std::string RegularFilesIn(DIR* directory, std::vector<std::string>& names) {
    // readdir returns null both at the end and on an error, and only errno tells the two apart, so
    // it has to be 0 before the call.
    errno = 0;
    while (const dirent* entry = readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool regular = entry->d_type == DT_REG;
        // Some file systems leave the type unknown, and a link's own type says nothing about its
        // target. Both cases ask fstatat, whose flags of 0 make it follow links; a link that
        // points nowhere fails there and is left out without an error.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat status {};
            regular = fstatat(dirfd(directory), entry->d_name, &status, 0) == 0 &&
                      S_ISREG(status.st_mode);
        }
        if (regular) names.emplace_back(name);
        // A failed fstatat leaves errno set, which the loop's end would otherwise take for a
        // readdir error.
        errno = 0;
    }
    // The names found before the error stay in the list, unsorted, and ReadFolder still reads
    // them.
    if (errno != 0) return std::strerror(errno);
    // Comparing bytes puts "B.app" before "a.app" and "x10.app" before "x2.app".
    std::sort(names.begin(), names.end());
    return {};
}

// The names on standard input, one a line; empty lines name nothing.
std::string ReadNames(std::vector<std::string>& names) {
    std::array<char, 1 << 16> buffer{};
    // Lives across reads, because a name may begin in one buffer and end in the next.
    std::string line;
    for (;;) {
        const ssize_t count = read(STDIN_FILENO, buffer.data(), buffer.size());
        // A signal that interrupts the read is no error; the read is tried again.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::strerror(errno);
        if (count == 0) break;
        for (const char c : std::string_view(buffer.data(), static_cast<std::size_t>(count))) {
            // Only '\n' ends a name; blanks and a '\r' before it stay part of the name.
            if (c != '\n') {
                line += c;
            } else if (!line.empty()) {
                names.push_back(std::move(line));
                // A moved-from string holds an unspecified value, so it is cleared before the next
                // name is collected.
                line.clear();
            }
        }
    }
    // The last name counts even when no '\n' follows it.
    if (!line.empty()) names.push_back(std::move(line));
    return {};
}

// Reads the answer files one by one into the chosen output.
class Inbox {
  public:
    explicit Inbox(Mode mode) : mode_(mode) {}

    // Reads the file under the name; a folder's regular files when expand allows.
    void Read(const std::string& name, bool expand) {
        Dispatch(name, corvo::file::ReadWholeFile(name.c_str(), kMaxApplicationBytes, bytes_),
                 expand);
    }

    // Reads the files named on standard input.
    void ReadNamesFromInput() {
        std::vector<std::string> names;
        if (const std::string problem = ReadNames(names); !problem.empty()) {
            Fail("standard input", problem);
        }
        for (const std::string& name : names) Read(name, true);
    }

    int ExitCode() const { return exitCode_; }
    // The span points into replayed_, so it holds only while the Inbox lives and no further file
    // is read.
    std::span<const Application> Replayed() const { return replayed_; }

  private:
    // Acts on a file's reading: outputs what was read, reads a folder's files when expand
    // allows, and reports every other outcome as the file's problem.
    void Dispatch(const std::string& name, const corvo::file::ReadResult& read, bool expand) {
        switch (read.status) {
            case corvo::file::ReadStatus::kRead:
                Output(name);
                return;
            case corvo::file::ReadStatus::kFolder:
                if (expand) {
                    ReadFolder(name);
                } else {
                    Fail(name, "is a folder");
                }
                return;
            case corvo::file::ReadStatus::kFailed:
                Fail(name, std::strerror(read.error));
                return;
            case corvo::file::ReadStatus::kNotRegular:
                Fail(name, "not a regular file");
                return;
            case corvo::file::ReadStatus::kTooLarge:
                Fail(name, "not an answer file: larger than " +
                               std::to_string(kMaxApplicationBytes / kBytesPerMiB) + " MiB");
                return;
            case corvo::file::ReadStatus::kChanged:
                Fail(name, "changed while it was read");
                return;
        }
    }

    // Reads the folder's regular files, each opened in the folder itself, shown under the
    // folder's name.
    void ReadFolder(const std::string& folder) {
        DIR* directory = opendir(folder.c_str());
        if (directory == nullptr) {
            Fail(folder, std::strerror(errno));
            return;
        }
        std::vector<std::string> names;
        if (const std::string problem = RegularFilesIn(directory, names); !problem.empty()) {
            Fail(folder, problem);
        }
        if (names.empty()) ReportBad(folder, "no files in it");  // said, but no failure
        // Each file's name under the folder's, made in one buffer kept from file to file.
        std::string path = folder.ends_with('/') ? folder : folder + "/";
        const std::size_t prefixLength = path.size();
        for (const std::string& name : names) {
            // The listing said each is a regular file: no size is looked up before it is read.
            const corvo::file::ReadResult read = corvo::file::ReadWholeListedFile(
                name.c_str(), kMaxApplicationBytes, bytes_, dirfd(directory));
            path.resize(prefixLength);
            path += name;
            Dispatch(path, read, false);
        }
        closedir(directory);
    }

    // Reports the file's problem on standard error; the exit code says a file failed.
    void Fail(std::string_view name, std::string_view problem) {
        ReportBad(name, problem);
        exitCode_ = 1;
    }

    // Reads the bytes read as an answer file and adds it to the output in the chosen mode; a
    // file that is not complete is also reported as failed.
    void Output(const std::string& name) {
        ReadApplication(bytes_, application_);
        const bool readable = application_.role && application_.outcome != Outcome::kNotAnswerFile;
        if (readable) {
            switch (mode_) {
                case Mode::kText:
                    if (!firstText_) gOut += '\n';
                    firstText_ = false;
                    AppendText(name, application_, gOut);
                    break;
                case Mode::kJson:
                    AppendJson(name, application_, gOut);
                    break;
                case Mode::kReplay:
                    replayed_.push_back(application_);
                    break;
            }
            if (gOut.size() >= kFlushBytes) Flush();
        }
        if (application_.outcome != Outcome::kComplete) Fail(name, application_.problem);
    }

    Mode mode_;
    // The two buffers are kept from file to file so their memory is reused; each holds only the
    // file read last.
    std::vector<uint8_t> bytes_;
    Application application_;
    std::vector<Application> replayed_;
    bool firstText_ = true;
    int exitCode_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    corvo::lifecycle::SetProgramName("corvo-read");
    namespace cli = corvo::command_line;
    const std::span<const char* const> arguments =
        argc > 1 ? std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1))
                 : std::span<const char* const>();
    const auto parsed = cli::ParseWith<ReaderOptions>(arguments, kOptions, cli::Operands::kTaken);
    if (!parsed.error.empty()) return Usage(parsed.error);
    const ReaderOptions& options = parsed.options;
    if (options.help) {
        gOut = std::string(kUsageLine) + std::string(kHelp) + cli::BugReportLines();
        Flush();
        return 0;
    }
    if (options.version) {
        gOut = "corvo-read (Corvo Application Generator) " + std::string(corvo::build::kVersion) +
               "\n" + cli::CopyrightLines();
        Flush();
        return 0;
    }
    if (options.json && options.replay) return Usage("--json and --replay exclude each other");
    if (parsed.operands.empty() && !options.namesFromInput) return Usage("no file named");
    if (options.window && !options.replay) return Usage("--window goes with --replay");
    const Mode mode = options.json ? Mode::kJson : options.replay ? Mode::kReplay : Mode::kText;
    ReplayConsole console = options.window ? ReplayConsole::kWindow : ReplayConsole::kTerminal;
    if (mode == Mode::kReplay && !options.window &&
        !corvo::terminal::ControllingTerminalAvailable()) {
        if (!corvo::window::DisplayAvailable()) {
            std::fputs("corvo-read: --replay needs a terminal or a graphical display\n", stderr);
            return 1;
        }
        console = ReplayConsole::kWindow;
    }

    Inbox inbox(mode);
    for (const std::string_view name : parsed.operands) {
        if (name == "-") {
            inbox.ReadNamesFromInput();
        } else {
            inbox.Read(std::string(name), true);
        }
    }
    if (options.namesFromInput) inbox.ReadNamesFromInput();
    Flush();
    int exitCode = inbox.ExitCode();
    if (mode == Mode::kReplay && !inbox.Replayed().empty())
        Replay(inbox.Replayed(), console, exitCode);
    return exitCode;
}
