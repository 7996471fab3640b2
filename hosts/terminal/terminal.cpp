// The terminal realization's Open and its host operations: Open installs the signal handlers,
// then takes /dev/tty in raw mode and the alternate screen, and asks the terminal what it shows
// without waiting for the answer; the operations draw, wait and read keys through the parts in
// signals.cpp, input.cpp and output.cpp, and every end goes through lifecycle::End.
#include "hosts/terminal/terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "hosts/found/found_display.h"
#include "hosts/terminal/terminal_state.h"
#include "platform/display.h"
#include "platform/lifecycle.h"
#include "platform/realization.h"
#include "platform/system_clock.h"

namespace corvo {
namespace terminal {

TerminalState gTerminal;

}  // namespace terminal

namespace {

using terminal::gTerminal;

constexpr int kUsageExit = 2;

[[noreturn]] void FailOpen(const char* what, int error) {
    std::fprintf(stderr, "%s: %s: %s\n", lifecycle::ProgramName(), what, std::strerror(error));
    std::exit(1);
}

// Gives the terminal back on an exit that did not come through lifecycle::End.
void GiveBackAtExit() {
    terminal::GiveBack();
    lifecycle::WriteEndNotes();
}

termios RawSettings(const termios& saved) {
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    return raw;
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

DisplayModel Open(std::string_view colour, Renderer::Leaving leaving) {
    gTerminal.leaving = leaving;
    const std::string colourOption(colour);
    const char* colourValue =
        colourOption.empty() ? std::getenv("CORVO_COLOR") : colourOption.c_str();
    const std::optional<ColourSetting> setting = ParseColourSetting(colourValue);
    if (!setting) {
        std::fprintf(stderr, "%s: CORVO_COLOR must be 24bit or 256 (or unset)\n",
                     lifecycle::ProgramName());
        std::exit(kUsageExit);
    }
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strcmp(term, "dumb") == 0) {
        std::fprintf(stderr,
                     "%s: this terminal (TERM=dumb) cannot show the display; try "
                     "--window\n",
                     lifecycle::ProgramName());
        std::exit(1);
    }
    HandlerState& handlers = gTerminal.handlers;
    SetRestoreBytes(RestoreBytes(-1, false));
    handlers.tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (handlers.tty < 0)
        FailOpen("cannot open the controlling terminal /dev/tty (corvo runs in a terminal)", errno);
    if (tcgetattr(handlers.tty, &handlers.saved) != 0)
        FailOpen("cannot read the terminal settings", errno);
    int wakePipe[2] = {-1, -1};
    if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) FailOpen("cannot create a pipe", errno);
    gTerminal.wakeRead = wakePipe[0];
    handlers.wakeWrite = wakePipe[1];
    // Standard output is the display when it is this same controlling terminal.
    gTerminal.stdoutIsDisplay = tcgetsid(STDOUT_FILENO) != -1;
    gTerminal.raw = RawSettings(handlers.saved);

    // The handlers come first: a signal from here on finds the terminal given back, whenever it
    // comes.
    InstallHandlers();
    if (std::atexit(GiveBackAtExit) != 0)
        FailOpen("cannot register the terminal's restore at exit", ENOMEM);
    if (!TakeRawInput()) FailOpen("cannot switch the terminal to raw input", errno);

    // Nothing a library writes to standard error may land on the display; standard error that
    // already goes to a file or a pipe is left there.
    if (isatty(STDERR_FILENO)) {
        handlers.savedStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (handlers.savedStderr < 0 || devNull < 0 || dup2(devNull, STDERR_FILENO) < 0) {
            const int error = errno;
            GiveBack();
            FailOpen("cannot point standard error at /dev/null", error);
        }
        close(devNull);
    }

    // The emulated PC starts on the screen of the DOS session it was started from.
    gTerminal.found = found::DosSessionDisplay(found::ReadCurrentFolder());
    gTerminal.shown = &gTerminal.found;
    EnterDisplay();
    // The first frame never waits for the terminal's answers: until they come it is drawn in
    // the 256 colours every terminal asked understands, and they switch the depth when they do.
    const std::optional<ColourDepth> depth =
        DepthFromEnvironment(*setting, std::getenv("COLORTERM"), term);
    if (QueryWanted(*setting, term)) StartQuery(!depth);
    gTerminal.size = ReadSize();
    UseDepth(depth.value_or(ColourDepth::kXterm256));
    SetRestoreBytes(RestoreBytes(-1, gTerminal.depth == ColourDepth::kLinuxConsole));
    host::Select(kTerminal);
    return gTerminal.found;
}

}  // namespace terminal

namespace {

void Present(const DisplayModel& display) {
    gTerminal.shown = &display;
    terminal::ServiceSignals();
    terminal::Draw();
}

void SleepUntilNs(uint64_t deadlineNs) {
    for (;;) {
        terminal::ServiceSignals();
        if (systemclock::MonotonicNs() >= deadlineNs) return;
        terminal::WaitForInput(deadlineNs);
    }
}

bool KeyWaiting() {
    terminal::ServiceSignals();
    terminal::WaitForInput(uint64_t{0});
    return gTerminal.decoder.KeyWaiting();
}

uint8_t ReadKey() {
    for (;;) {
        terminal::ServiceSignals();
        gTerminal.decoder.Timeout(systemclock::MonotonicNs());
        if (gTerminal.decoder.KeyWaiting()) return gTerminal.decoder.PopKey();
        terminal::WaitForInput(std::nullopt);
    }
}

bool TakeCtrlBreak() {
    // A Ctrl-C typed a moment ago counts even before anything reads keys, as the PC's break
    // interrupt does: take in what the terminal holds.
    terminal::WaitForInput(uint64_t{0});
    return gTerminal.decoder.TakeCtrlBreak();
}

void Bell() { terminal::WriteTty("\a", 1); }

bool StandardOutputIsDisplay() { return gTerminal.stdoutIsDisplay; }

void WriteStandardOutputRaw(std::string_view bytes) {
    lifecycle::WriteStandardOutputOrEnd(terminal::GiveBack, bytes);
}

[[noreturn]] void EndProgram(int exitCode) {
    Present(*gTerminal.shown);
    lifecycle::End(terminal::GiveBack, exitCode);
}

[[noreturn]] void ErrorStop(int exitCode, std::string_view message) {
    lifecycle::EndOnError(terminal::GiveBack, exitCode, message);
}

const host::Realization kTerminal = {
    Present,
    SleepUntilNs,
    KeyWaiting,
    ReadKey,
    TakeCtrlBreak,
    Bell,
    StandardOutputIsDisplay,
    WriteStandardOutputRaw,
    EndProgram,
    ErrorStop,
};

}  // namespace
}  // namespace corvo
