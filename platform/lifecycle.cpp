// The end hooks (a fixed table, run last-in first-out, each once), the end notes, the request to
// terminate, and the standard descriptors checked at start.
#include "platform/lifecycle.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace corvo::lifecycle {
namespace {
std::array<EndHook, kMaxEndHooks> gHooks{};
int gHookCount = 0;

std::array<std::string, kMaxEndNotes> gNotes;
int gNoteCount = 0;
bool gNotesWritten = false;
const char* gProgramName = "corvo";

volatile sig_atomic_t gTerminationSignal = 0;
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

void AddEndNote(std::string_view note) {
    const auto kept = EndNotes();
    if (std::find(kept.begin(), kept.end(), note) != kept.end()) return;
    if (gNoteCount < kMaxEndNotes) gNotes[gNoteCount++] = std::string(note);
}

std::span<const std::string> EndNotes() {
    return std::span<const std::string>(gNotes.data(), static_cast<std::size_t>(gNoteCount));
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
