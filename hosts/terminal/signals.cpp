// The terminal's signals and its giving back: the handlers only set flags and wake the main
// thread through a pipe (a termination signal also interrupts whatever system call the main
// thread waits in); a stop gives the user's settings back until the continue, taken by the main
// thread between frames; the crash handlers give the terminal back with async-signal-safe calls
// alone.
#include <fcntl.h>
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

#include "hosts/terminal/terminal_state.h"
#include "platform/lifecycle.h"

namespace corvo::terminal {
namespace {

HandlerState& gHandlers = gTerminal.handlers;

// Gives the terminal back: escape bytes, saved settings, standard error. Async-signal-safe, so
// the crash handlers use it as well. Returns false when a step failed (errno tells which).
bool RestoreTerminal() {
    if (!gHandlers.ownsTerminal) return true;
    gHandlers.ownsTerminal = 0;
    const int tty = gHandlers.tty;
    bool ok = WriteAll(tty, gHandlers.restoreBytes, gHandlers.restoreLength);
    winsize size{};
    if (gHandlers.growAsked && ioctl(tty, TIOCGWINSZ, &size) == 0 && size.ws_col == kColumns &&
        size.ws_row == kRows) {
        ok = WriteAll(tty, gHandlers.sizeBackBytes, gHandlers.sizeBackLength) && ok;
    }
    // The settings wait for the output to drain; when a termination interrupts that wait (a
    // terminal that does not read), they are put back at once instead.
    int when = TCSADRAIN;
    while (tcsetattr(tty, when, &gHandlers.saved) != 0) {
        if (errno != EINTR) {
            ok = false;
            break;
        }
        if (lifecycle::TerminationRequested() != 0) when = TCSANOW;
    }
    if (gHandlers.savedStderr >= 0) dup2(gHandlers.savedStderr, STDERR_FILENO);
    return ok;
}

void Wake() {
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = write(gHandlers.wakeWrite, &byte, 1);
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
    gHandlers.resized = 1;
    Wake();
}

void OnContinue(int) {
    gHandlers.continued = 1;
    Wake();
}

// A stop request, taken by the main thread at its next wait (HandleSignals): stopped in the
// middle of writing a frame, the rest of that frame would reach the user's screen after the
// continue.
void OnStop(int) {
    gHandlers.stopRequested = 1;
    Wake();
}

// The stop itself: the user's terminal comes back while stopped; the continue takes it again.
void Stop() {
    if (gHandlers.ownsTerminal) {
        WriteAll(gHandlers.tty, gHandlers.restoreBytes, gHandlers.restoreLength);
        tcsetattr(gHandlers.tty, TCSADRAIN, &gHandlers.saved);
    }
    raise(SIGSTOP);
}

void OnCrash(int signalNumber) {
    RestoreTerminal();
    raise(signalNumber);  // the handler was reset: the default action ends the process
}

void Install(int signalNumber, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    if (sigaction(signalNumber, &action, nullptr) != 0) {
        std::fprintf(stderr, "%s: cannot install a signal handler: %s\n", lifecycle::ProgramName(),
                     std::strerror(errno));
        std::exit(1);
    }
}

// Copies bytes into a handler's buffer with every signal held, so no handler reads them half
// written.
void SetHeld(char* buffer, std::size_t capacity, std::size_t& length, const std::string& bytes) {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    length = std::min(bytes.size(), capacity);
    std::memcpy(buffer, bytes.data(), length);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Alternate screen, cursor hidden, colours reset, screen cleared.
constexpr char kEnterBytes[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";

}  // namespace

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

void InstallHandlers() {
    for (int signalNumber : lifecycle::kTerminationSignals) {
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
}

bool TakeRawInput() {
    // Owned before the switch: a stop that comes in the middle gives the settings back.
    gHandlers.ownsTerminal = 1;
    // TCSADRAIN rather than TCSAFLUSH: keys typed before the start stay queued.
    if (tcsetattr(gHandlers.tty, TCSADRAIN, &gTerminal.raw) == 0) return true;
    gHandlers.ownsTerminal = 0;
    return false;
}

void SetRestoreBytes(const std::string& bytes) {
    SetHeld(gHandlers.restoreBytes, sizeof gHandlers.restoreBytes, gHandlers.restoreLength, bytes);
}

void SetSizeBackBytes(const std::string& bytes) {
    SetHeld(gHandlers.sizeBackBytes, sizeof gHandlers.sizeBackBytes, gHandlers.sizeBackLength,
            bytes);
    gHandlers.growAsked = 1;
}

void GiveBack() {
    if (!gHandlers.ownsTerminal) return;
    AwaitAnswers();
    if (!RestoreTerminal()) {
        std::fprintf(stderr, "%s: cannot give the terminal back: %s\n", lifecycle::ProgramName(),
                     std::strerror(errno));
    }
}

void EndBySignal(int signalNumber) { lifecycle::EndBySignal(GiveBack, signalNumber); }

// The terminal went away (hung up, or writes to it fail): ends as a hangup would.
void TerminalLost() { EndBySignal(SIGHUP); }

void EndIfTerminationRequested() {
    if (const int signalNumber = lifecycle::TerminationRequested(); signalNumber != 0) {
        EndBySignal(signalNumber);
    }
}

bool HandleSignals() {
    EndIfTerminationRequested();
    if (gHandlers.stopRequested) {
        gHandlers.stopRequested = 0;
        Stop();
    }
    bool redraw = false;
    if (gHandlers.continued) {
        gHandlers.continued = 0;
        while (tcsetattr(gHandlers.tty, TCSADRAIN, &gTerminal.raw) != 0) {
            if (!lifecycle::RetryInterrupted()) {
                EndIfTerminationRequested();
                TerminalLost();
            }
        }
        gHandlers.ownsTerminal = 1;
        WriteTty(kEnterBytes, sizeof kEnterBytes - 1);
        gTerminal.size = ReadSize();
        gTerminal.renderer->Resize(gTerminal.size);
        redraw = true;
    }
    if (gHandlers.resized) {
        gHandlers.resized = 0;
        gTerminal.size = ReadSize();
        gTerminal.renderer->Resize(gTerminal.size);
        redraw = true;
    }
    return redraw;
}

void DrainWakePipe() {
    char buffer[64];
    while (read(gTerminal.wakeRead, buffer, sizeof buffer) > 0) {
    }
}

void EnterDisplay() { WriteTty(kEnterBytes, sizeof kEnterBytes - 1); }

}  // namespace corvo::terminal
