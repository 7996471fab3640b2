// The end hooks (a fixed table, run last-in first-out, each once), the end notes, the request to
// terminate, the one order of the end, and the standard descriptors checked at start.
#include "platform/lifecycle.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace corvo::lifecycle {
namespace {
std::array<EndHook, kMaxEndHooks> gHooks{};
int gHookCount = 0;

std::array<std::string, kMaxEndNotes> gNotes;
int gNoteCount = 0;
bool gNotesWritten = false;
const char* gProgramName = "corvo";

volatile sig_atomic_t gTerminationSignal = 0;
bool gEnding = false;

// Writes everything to the descriptor; false with errno set when a write failed.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (RetryInterrupted()) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}
// The message as standard output must be given it: a terminal whose output translation turns LF
// into CR LF would receive the message's CR LF as CR CR LF, so there each CR before an LF is
// left to the terminal.
std::string ForStandardOutput(std::string_view message) {
    std::string bytes(message);
    termios settings{};
    if (isatty(STDOUT_FILENO) == 0 || tcgetattr(STDOUT_FILENO, &settings) != 0) return bytes;
    if ((settings.c_oflag & OPOST) == 0 || (settings.c_oflag & ONLCR) == 0) return bytes;
    for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos;) {
        bytes.erase(at, 1);
    }
    return bytes;
}

}  // namespace

void AddEndHook(EndHook hook) {
    for (int i = 0; i < gHookCount; ++i) {
        if (gHooks[i] == hook) return;
    }
    if (gHookCount < kMaxEndHooks) gHooks[gHookCount++] = hook;
}

void RunEndHooks() {
    while (gHookCount > 0) {
        EndHook hook = gHooks[--gHookCount];
        gHooks[gHookCount] = nullptr;
        hook();
    }
}

void ResetEndHooks() {
    gHooks.fill(nullptr);
    gHookCount = 0;
}

std::span<const std::string> EndNotes() {
    return std::span<const std::string>(gNotes.data(), static_cast<std::size_t>(gNoteCount));
}

void AddEndNote(std::string_view note) {
    const auto kept = EndNotes();
    if (std::find(kept.begin(), kept.end(), note) != kept.end()) return;
    if (gNoteCount < kMaxEndNotes) gNotes[gNoteCount++] = std::string(note);
}

void SetProgramName(const char* name) { gProgramName = name; }

const char* ProgramName() { return gProgramName; }

void WriteEndNotes() {
    if (gNotesWritten) return;
    gNotesWritten = true;
    // Standard error is the last place to tell anything: a failed write has no one left to tell.
    for (const std::string& note : EndNotes()) {
        std::fprintf(stderr, "%s: %s\n", ProgramName(), note.c_str());
    }
    std::fflush(stderr);
}

void ResetEndNotes() {
    for (std::string& note : gNotes) note.clear();
    gNoteCount = 0;
    gNotesWritten = false;
}

void RequestTermination(int signalNumber) {
    if (gTerminationSignal == 0) gTerminationSignal = signalNumber;
}

int TerminationRequested() { return gTerminationSignal; }

bool RetryInterrupted() { return errno == EINTR && gTerminationSignal == 0; }

void End(GiveBack giveBack, int exitCode, std::string_view message, MessageTo to) {
    gEnding = true;
    RunEndHooks();
    giveBack();
    if (to == MessageTo::kStandardError) {
        std::fwrite(message.data(), 1, message.size(), stderr);
    } else if (!message.empty()) {
        // Whatever the C library holds for standard output goes first, in its order.
        std::fflush(stdout);
        if (!WriteAll(STDOUT_FILENO, ForStandardOutput(message))) {
            std::fprintf(stderr, "%s: cannot write the error message to standard output: %s\n",
                         ProgramName(), std::strerror(errno));
        }
    }
    WriteEndNotes();
    std::exit(exitCode);
}

bool Ending() { return gEnding; }

void EndBySignal(GiveBack giveBack, int signalNumber) {
    End(giveBack, kExitSignalBase + signalNumber);
}

void EndOnError(GiveBack giveBack, int exitCode, std::string_view message) {
    if (const int signalNumber = TerminationRequested(); signalNumber != 0 && !gEnding) {
        EndBySignal(giveBack, signalNumber);
    }
    End(giveBack, exitCode, message);
}

void WriteStandardOutputOrEnd(GiveBack giveBack, std::string_view bytes) {
    if (WriteAll(STDOUT_FILENO, bytes)) return;
    const int error = errno;
    // A reader that stopped reading, and a signal to end meanwhile.
    if (const int signalNumber = TerminationRequested(); signalNumber != 0) {
        EndBySignal(giveBack, signalNumber);
    }
    if (error == EPIPE) EndBySignal(giveBack, SIGPIPE);  // the reader went away
    End(giveBack, 1,
        std::string(ProgramName()) +
            ": cannot write to standard output: " + std::string(std::strerror(error)) + "\n",
        MessageTo::kStandardError);
}

int OpenClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        if (errno != EBADF) return errno;
        // The lowest free number is taken, and every lower one is open: it is this one.
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened < 0) return errno;
        if (opened != fd) {
            close(opened);
            return EBADF;
        }
    }
    return 0;
}

}  // namespace corvo::lifecycle
