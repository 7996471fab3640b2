// The system layer of the terminal realization: /dev/tty in raw mode, the alternate screen, the
// signals that end, stop, continue or resize the program, and the host operations over them.
// Signal handlers only set flags and wake the main thread through a pipe; a termination signal
// also interrupts whatever system call the main thread waits in. The crash handlers give the
// terminal back with async-signal-safe calls alone.
#include "hosts/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "hosts/found/found_display.h"
#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/renderer.h"
#include "hosts/terminal/startup_query.h"
#include "platform/display.h"
#include "platform/lifecycle.h"
#include "platform/realization.h"
#include "platform/system_clock.h"

namespace corvo {
namespace {

// Alternate screen, cursor hidden, colours reset, screen cleared.
constexpr char kEnterBytes[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr int kExitSignalBase = 128;
constexpr int kUsageExit = 2;

// The bytes that give the terminal back (startup_query.h), fixed before the program owns the
// terminal so that the signal handlers only read them.
char gRestoreBytes[64] = {};
std::size_t gRestoreLength = 0;

int gTty = -1;
termios gSavedTermios{};
termios gRawTermios{};
int gSavedStderr = -1;
int gWakePipe[2] = {-1, -1};
bool gStdoutIsDisplay = false;
bool gEnding = false;

volatile sig_atomic_t gOwnsTerminal = 0;
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gContinued = 0;
// Set once the terminal was asked to grow to 80 x 25; the exit then asks for the old size back
// with gSizeBackBytes, if the terminal did grow.
volatile sig_atomic_t gGrowAsked = 0;
char gSizeBackBytes[32] = {};
std::size_t gSizeBackLength = 0;

terminal::KeyDecoder gDecoder;
std::optional<terminal::Renderer> gRenderer;
// The display found at start, and the model last handed to Present (the console's), which a
// resize or a return from a stop draws again.
DisplayModel gFound = StartDisplay();
const DisplayModel* gShown = &gFound;
terminal::TerminalSize gSize{};
std::string gFrame;
// Takes the start-up query's answers out of the input until the terminal has answered them all.
std::optional<terminal::QueryReader> gQuery;
terminal::QueryAnswers gAnswers;  // what it answered, once the reader has gone

// Writes everything, retrying after signals and partial writes. Async-signal-safe.
bool WriteAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, bytes, length);
        if (written < 0) {
            if (lifecycle::RetryInterrupted()) continue;
            return false;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// Gives the terminal back: escape bytes, saved settings, standard error. Async-signal-safe, so
// the crash handlers use it as well. Returns false when a step failed (errno tells which).
bool RestoreTerminal() {
    if (!gOwnsTerminal) return true;
    gOwnsTerminal = 0;
    bool ok = WriteAll(gTty, gRestoreBytes, gRestoreLength);
    winsize size{};
    if (gGrowAsked && ioctl(gTty, TIOCGWINSZ, &size) == 0 && size.ws_col == kColumns &&
        size.ws_row == kRows) {
        ok = WriteAll(gTty, gSizeBackBytes, gSizeBackLength) && ok;
    }
    // The settings wait for the output to drain; when a termination interrupts that wait (a
    // terminal that does not read), they are put back at once instead.
    int when = TCSADRAIN;
    while (tcsetattr(gTty, when, &gSavedTermios) != 0) {
        if (errno != EINTR) {
            ok = false;
            break;
        }
        if (lifecycle::TerminationRequested() != 0) when = TCSANOW;
    }
    if (gSavedStderr >= 0) dup2(gSavedStderr, STDERR_FILENO);
    return ok;
}

void ReportToStderr(const char* what, int error) {
    std::fprintf(stderr, "%s: %s: %s\n", lifecycle::ProgramName(), what, std::strerror(error));
}

// The normal way of giving the terminal back, with a failure named on standard error; the end
// notes follow, now that standard error reaches the user again.
void Restore() {
    if (gOwnsTerminal && !RestoreTerminal()) {
        ReportToStderr("cannot give the terminal back", errno);
    }
    lifecycle::WriteEndNotes();
}

[[noreturn]] void FailOpen(const char* what, int error) {
    ReportToStderr(what, error);
    std::exit(1);
}

// Ends the program the way a signal asks: end hooks, terminal back, 128 + the signal number.
[[noreturn]] void EndBySignal(int signalNumber) {
    if (!gEnding) {
        gEnding = true;
        lifecycle::RunEndHooks();
    }
    Restore();
    std::exit(kExitSignalBase + signalNumber);
}

// The terminal went away (hung up, or writes to it fail): ends as a hangup would.
[[noreturn]] void TerminalLost() { EndBySignal(SIGHUP); }

// Ends the program when a termination signal was received.
void EndIfTerminationRequested() {
    if (const int signalNumber = lifecycle::TerminationRequested(); signalNumber != 0) {
        EndBySignal(signalNumber);
    }
}

void WriteTty(const char* bytes, std::size_t length) {
    if (WriteAll(gTty, bytes, length) || gEnding) return;
    EndIfTerminationRequested();
    TerminalLost();
}

void Wake() {
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = write(gWakePipe[1], &byte, 1);
    errno = savedErrno;
}

// The handler is installed without SA_RESTART, so the main thread's system call returns with
// EINTR. A signal that another thread (an audio library's) took is passed to the main thread,
// whose thread id is the process id.
void OnTerminateSignal(int signalNumber) {
    const int savedErrno = errno;
    lifecycle::RequestTermination(signalNumber);
    Wake();
    if (gettid() != getpid()) tgkill(getpid(), getpid(), signalNumber);
    errno = savedErrno;
}

void OnResize(int) {
    gResized = 1;
    Wake();
}

void OnContinue(int) {
    gContinued = 1;
    Wake();
}

// A stop request: the user's terminal comes back while stopped; OnContinue takes it again.
void OnStop(int) {
    const int savedErrno = errno;
    if (gOwnsTerminal) {
        WriteAll(gTty, gRestoreBytes, gRestoreLength);
        tcsetattr(gTty, TCSADRAIN, &gSavedTermios);
    }
    raise(SIGSTOP);
    errno = savedErrno;
}

void OnCrash(int signalNumber) {
    RestoreTerminal();
    raise(signalNumber);  // the handler was reset: the default action ends the process
}

void RestoreAtExit() { Restore(); }

void Install(int signalNumber, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    if (sigaction(signalNumber, &action, nullptr) != 0) {
        Restore();
        FailOpen("cannot install a signal handler", errno);
    }
}

terminal::TerminalSize ReadSize() {
    winsize size{};
    if (ioctl(gTty, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        return {};  // a terminal that does not tell its size is taken as 80 x 25
    }
    return {size.ws_col, size.ws_row};
}

void Draw() {
    gFrame.clear();
    gRenderer->Render(*gShown, gFrame);
    if (!gFrame.empty()) WriteTty(gFrame.data(), gFrame.size());
}

void DrainWakePipe() {
    char buffer[64];
    while (read(gWakePipe[0], buffer, sizeof buffer) > 0) {
    }
}

// Acts on the flags the signal handlers set. Returns true when the display must be redrawn.
bool HandleSignals() {
    EndIfTerminationRequested();
    bool redraw = false;
    if (gContinued) {
        gContinued = 0;
        while (tcsetattr(gTty, TCSADRAIN, &gRawTermios) != 0) {
            if (!lifecycle::RetryInterrupted()) {
                EndIfTerminationRequested();
                TerminalLost();
            }
        }
        gOwnsTerminal = 1;
        WriteTty(kEnterBytes, sizeof kEnterBytes - 1);
        gSize = ReadSize();
        gRenderer->Resize(gSize);
        redraw = true;
    }
    if (gResized) {
        gResized = 0;
        gSize = ReadSize();
        gRenderer->Resize(gSize);
        redraw = true;
    }
    return redraw;
}

bool TooSmall() { return gSize.columns < kColumns || gSize.rows < kRows; }

// Asks the terminal once to grow to 80 x 25, noting the size to ask back for at the exit.
void AskToGrow() {
    if (gGrowAsked) return;
    const std::string back =
        "\x1b[8;" + std::to_string(gSize.rows) + ";" + std::to_string(gSize.columns) + "t";
    gSizeBackLength = std::min(back.size(), sizeof gSizeBackBytes);
    std::memcpy(gSizeBackBytes, back.data(), gSizeBackLength);
    gGrowAsked = 1;
    constexpr char kGrow[] = "\x1b[8;25;80t";
    WriteTty(kGrow, sizeof kGrow - 1);
}

// Input on its way to a key decoder: while answers to the start-up query may still come, they
// are taken out first.
std::string WithoutAnswers(std::string_view bytes, uint64_t now) {
    if (!gQuery) return std::string(bytes);
    gQuery->Feed(bytes, now);
    if (gQuery->Answers().fenced) gQuery->Release();
    return gQuery->TakeKeys();
}

// While the terminal is too small the program stands still behind the notice: no key reaches
// it, the leave key ends it as SIGTERM does, and a large enough terminal lets it go on.
void WaitWhileTooSmall() {
    if (!TooSmall()) return;
    AskToGrow();
    terminal::KeyDecoder noticeKeys;
    while (TooSmall()) {
        Draw();
        pollfd fds[2] = {{gTty, POLLIN, 0}, {gWakePipe[0], POLLIN, 0}};
        if (ppoll(fds, 2, nullptr, nullptr) < 0 && errno != EINTR) TerminalLost();
        if (fds[1].revents & POLLIN) DrainWakePipe();
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) TerminalLost();
        if (fds[0].revents & POLLIN) {
            char buffer[256];
            const ssize_t count = read(gTty, buffer, sizeof buffer);
            if (count < 0 && errno != EINTR && errno != EAGAIN) TerminalLost();
            if (count > 0) {
                const uint64_t now = systemclock::MonotonicNs();
                noticeKeys.Feed(
                    WithoutAnswers(std::string_view(buffer, static_cast<std::size_t>(count)), now),
                    now);
            }
        }
        while (noticeKeys.KeyWaiting()) {
            const uint8_t key = noticeKeys.PopKey();
            if (key == terminal::Renderer::kLeaveKey ||
                key == (terminal::Renderer::kLeaveKey | 0x20)) {
                EndBySignal(SIGTERM);
            }
        }
        HandleSignals();
    }
    Draw();  // the display back at once, also for a program that now waits for a key
}

void ServiceSignals() {
    if (HandleSignals()) Draw();
    WaitWhileTooSmall();
}

// Sets the restore bytes with every signal held, so no handler reads them half written.
void SetRestoreBytes(const std::string& bytes) {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    gRestoreLength = std::min(bytes.size(), sizeof gRestoreBytes);
    std::memcpy(gRestoreBytes, bytes.data(), gRestoreLength);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// The reader goes once every answer is in and nothing is held.
void EndQueryIfAnswered() {
    if (!gQuery || !gQuery->Answers().fenced || gQuery->Holding()) return;
    gAnswers = gQuery->Answers();
    gQuery.reset();
}

void Decode(std::string_view bytes) {
    const uint64_t now = systemclock::MonotonicNs();
    gDecoder.Feed(WithoutAnswers(bytes, now), now);
}

void ReadInput() {
    char buffer[256];
    for (;;) {
        const ssize_t count = read(gTty, buffer, sizeof buffer);
        if (count > 0) {
            Decode(std::string_view(buffer, static_cast<std::size_t>(count)));
            if (static_cast<std::size_t>(count) < sizeof buffer) return;
        } else if (count == 0 || errno == EAGAIN) {
            return;
        } else if (!lifecycle::RetryInterrupted()) {
            EndIfTerminationRequested();
            TerminalLost();
        }
    }
}

// Waits for input, a signal or the deadline (none: no deadline; 0: do not wait), whichever
// comes first, and decodes what arrived. An Esc waiting to be told from a sequence shortens it.
void WaitForInput(std::optional<uint64_t> deadlineNs) {
    if (gDecoder.Pending() && (!deadlineNs || gDecoder.DeadlineNs() < *deadlineNs)) {
        deadlineNs = gDecoder.DeadlineNs();
    }
    if (gQuery && gQuery->Holding() && (!deadlineNs || gQuery->DeadlineNs() < *deadlineNs)) {
        deadlineNs = gQuery->DeadlineNs();
    }
    timespec timeout{};
    timespec* timeoutPointer = nullptr;
    if (deadlineNs) {
        const uint64_t now = systemclock::MonotonicNs();
        const uint64_t left = *deadlineNs > now ? *deadlineNs - now : 0;
        timeout.tv_sec = static_cast<time_t>(left / 1'000'000'000);
        timeout.tv_nsec = static_cast<long>(left % 1'000'000'000);
        timeoutPointer = &timeout;
    }
    pollfd fds[2] = {{gTty, POLLIN, 0}, {gWakePipe[0], POLLIN, 0}};
    const int ready = ppoll(fds, 2, timeoutPointer, nullptr);
    if (ready < 0 && errno != EINTR) TerminalLost();
    EndIfTerminationRequested();
    if (ready > 0) {
        if (fds[1].revents & POLLIN) DrainWakePipe();
        if (fds[0].revents & POLLIN) ReadInput();
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) TerminalLost();
    }
    if (gQuery) {
        gQuery->Timeout(systemclock::MonotonicNs());
        gDecoder.Feed(gQuery->TakeKeys(), systemclock::MonotonicNs());
        EndQueryIfAnswered();
    }
    gDecoder.Timeout(systemclock::MonotonicNs());
}

// Asks the terminal what it shows and how its cursor looked, and waits for the answers until
// the device attributes fence them, at most kQueryCapNs. Keys typed meanwhile stay queued.
terminal::QueryAnswers AskTerminal(bool askColour) {
    gQuery.emplace(askColour);
    const std::string query = terminal::QueryBytes(askColour);
    WriteTty(query.data(), query.size());
    const uint64_t deadline = systemclock::MonotonicNs() + terminal::kQueryCapNs;
    while (gQuery && !gQuery->Answers().fenced && systemclock::MonotonicNs() < deadline) {
        WaitForInput(deadline);
    }
    // A terminal that stays silent may still answer late: the reader stays until it has.
    return gQuery ? gQuery->Answers() : gAnswers;
}

// The host operations of this realization, defined below.
extern const host::Realization kTerminal;

}  // namespace

namespace terminal {

bool ControllingTerminalAvailable() {
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return false;
    close(tty);
    return true;
}

DisplayModel Open(std::string_view colour) {
    const std::string colourOption(colour);
    const char* colourValue =
        colourOption.empty() ? std::getenv("CORVO_COLOR") : colourOption.c_str();
    const std::optional<terminal::ColourSetting> setting =
        terminal::ParseColourSetting(colourValue);
    if (!setting) {
        std::fprintf(stderr, "%s: CORVO_COLOR must be 24bit or 256 (or unset)\n",
                     lifecycle::ProgramName());
        std::exit(kUsageExit);
    }
    SetRestoreBytes(terminal::RestoreBytes(-1, false));
    gTty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (gTty < 0)
        FailOpen("cannot open the controlling terminal /dev/tty (corvo runs in a terminal)", errno);
    if (tcgetattr(gTty, &gSavedTermios) != 0) FailOpen("cannot read the terminal settings", errno);
    if (pipe2(gWakePipe, O_NONBLOCK | O_CLOEXEC) != 0) FailOpen("cannot create a pipe", errno);
    // Standard output is the display when it is this same controlling terminal.
    gStdoutIsDisplay = tcgetsid(STDOUT_FILENO) != -1;

    gRawTermios = gSavedTermios;
    gRawTermios.c_iflag &=
        ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    gRawTermios.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    gRawTermios.c_cflag |= CS8;
    gRawTermios.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    gRawTermios.c_cc[VMIN] = 0;
    gRawTermios.c_cc[VTIME] = 0;
    // TCSADRAIN rather than TCSAFLUSH: keys typed before the start stay queued.
    if (tcsetattr(gTty, TCSADRAIN, &gRawTermios) != 0)
        FailOpen("cannot switch the terminal to raw input", errno);
    gOwnsTerminal = 1;
    if (std::atexit(RestoreAtExit) != 0) {
        Restore();
        FailOpen("cannot register the terminal's restore at exit", ENOMEM);
    }

    for (int signalNumber : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
        Install(signalNumber, OnTerminateSignal, 0);
    }
    Install(SIGWINCH, OnResize, SA_RESTART);
    Install(SIGCONT, OnContinue, SA_RESTART);
    Install(SIGTSTP, OnStop, SA_RESTART);
    for (int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        Install(signalNumber, OnCrash, SA_RESETHAND | SA_NODEFER);
    }
    // A closed standard output shows as a failed write, not as a silent death in raw mode; a
    // write over the file-size limit fails with EFBIG (the answer file's error stop) instead of
    // killing the process.
    Install(SIGPIPE, SIG_IGN, 0);
    Install(SIGXFSZ, SIG_IGN, 0);

    // Nothing a library writes to standard error may land on the display; standard error that
    // already goes to a file or a pipe is left there.
    if (isatty(STDERR_FILENO)) {
        gSavedStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (gSavedStderr < 0 || devNull < 0 || dup2(devNull, STDERR_FILENO) < 0) {
            const int error = errno;
            Restore();
            FailOpen("cannot point standard error at /dev/null", error);
        }
        close(devNull);
    }

    // The emulated PC starts on the screen of the DOS session it was started from.
    gFound = found::DosSessionDisplay(found::ReadCurrentFolder());
    gShown = &gFound;
    WriteTty(kEnterBytes, sizeof kEnterBytes - 1);
    const char* term = std::getenv("TERM");
    std::optional<terminal::ColourDepth> depth =
        terminal::DepthFromEnvironment(*setting, std::getenv("COLORTERM"), term);
    int cursorShape = -1;
    if (terminal::QueryWanted(*setting, term)) {
        const terminal::QueryAnswers answers = AskTerminal(!depth);
        if (!depth) depth = terminal::DepthFromAnswers(answers);
        cursorShape = answers.cursorShape;
    }
    SetRestoreBytes(
        terminal::RestoreBytes(cursorShape, depth == terminal::ColourDepth::kLinuxConsole));
    gRenderer.emplace(*depth);
    gSize = ReadSize();
    gRenderer->Resize(gSize);
    host::Select(kTerminal);
    return gFound;
}

}  // namespace terminal

namespace {

void Present(const DisplayModel& display) {
    gShown = &display;
    ServiceSignals();
    Draw();
}

void SleepUntilNs(uint64_t deadlineNs) {
    for (;;) {
        ServiceSignals();
        if (systemclock::MonotonicNs() >= deadlineNs) return;
        WaitForInput(deadlineNs);
    }
}

bool KeyWaiting() {
    ServiceSignals();
    WaitForInput(uint64_t{0});
    return gDecoder.KeyWaiting();
}

uint8_t ReadKey() {
    for (;;) {
        ServiceSignals();
        gDecoder.Timeout(systemclock::MonotonicNs());
        if (gDecoder.KeyWaiting()) return gDecoder.PopKey();
        WaitForInput(std::nullopt);
    }
}

bool TakeCtrlBreak() {
    // A Ctrl-C typed a moment ago counts even before anything reads keys, as the PC's break
    // interrupt does: take in what the terminal holds.
    WaitForInput(uint64_t{0});
    return gDecoder.TakeCtrlBreak();
}

void Bell() { WriteTty("\a", 1); }

bool StandardOutputIsDisplay() { return gStdoutIsDisplay; }

void WriteStandardOutputRaw(std::string_view bytes) {
    if (WriteAll(STDOUT_FILENO, bytes.data(), bytes.size())) return;
    const int error = errno;
    EndIfTerminationRequested();               // a reader that stopped reading, and a signal
    if (error == EPIPE) EndBySignal(SIGPIPE);  // the reader went away: end as a broken pipe does
    if (!gEnding) {
        gEnding = true;
        lifecycle::RunEndHooks();
    }
    Restore();
    ReportToStderr("cannot write to standard output", error);
    std::exit(1);
}

[[noreturn]] void EndProgram(int exitCode) {
    Present(*gShown);
    gEnding = true;
    lifecycle::RunEndHooks();
    Restore();
    std::exit(exitCode);
}

[[noreturn]] void ErrorStop(int exitCode, std::string_view message) {
    // A file operation that a termination signal interrupted failed because of it: the end is
    // the signal's, with every recorded byte written out.
    if (!gEnding) EndIfTerminationRequested();
    gEnding = true;
    lifecycle::RunEndHooks();
    if (gOwnsTerminal && !RestoreTerminal()) {
        ReportToStderr("cannot give the terminal back", errno);
    }
    if (!WriteAll(STDOUT_FILENO, message.data(), message.size())) {
        ReportToStderr("cannot write the error message to standard output", errno);
    }
    lifecycle::WriteEndNotes();
    std::exit(exitCode);
}

const host::Realization kTerminal = {
    Present,
    systemclock::MonotonicNs,
    SleepUntilNs,
    KeyWaiting,
    ReadKey,
    TakeCtrlBreak,
    systemclock::LocalTimeOfDay,
    Bell,
    StandardOutputIsDisplay,
    WriteStandardOutputRaw,
    EndProgram,
    ErrorStop,
};

}  // namespace
}  // namespace corvo
