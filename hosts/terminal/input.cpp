// The terminal's input: bytes read from /dev/tty and decoded into PC keys, the waits for input,
// a signal or a deadline, the start-up query's answers taken out of the input as they come (the
// colour depth and the cursor shape to restore switch then), and the stand-still behind the
// small-terminal notice.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "hosts/terminal/terminal_state.h"
#include "platform/lifecycle.h"
#include "platform/system_clock.h"

namespace corvo::terminal {
namespace {

// Input on its way to a key decoder: while answers to the start-up query may still come, they
// are taken out first.
std::string WithoutAnswers(std::string_view bytes, uint64_t now) {
    if (!gTerminal.query) return std::string(bytes);
    QueryReader& reader = gTerminal.query->reader;
    reader.Feed(bytes, now);
    if (reader.Answers().fenced) reader.Release();
    return reader.TakeKeys();
}

// What the answers tell takes effect at once: the colour depth (a full redraw when it changed)
// and the cursor shape that the exit puts back.
void ApplyAnswers(const PendingQuery& query) {
    const QueryAnswers& answers = query.reader.Answers();
    if (query.askedColour && answers.fenced) {
        const ColourDepth depth = DepthFromAnswers(answers);
        if (depth != gTerminal.depth) UseDepth(depth);
    }
    SetRestoreBytes(
        RestoreBytes(answers.cursorShape, gTerminal.depth == ColourDepth::kLinuxConsole));
}

// The reader goes once every answer is in and nothing is held.
void EndQueryIfAnswered() {
    if (!gTerminal.query) return;
    const QueryReader& reader = gTerminal.query->reader;
    if (!reader.Answers().fenced || reader.Holding()) return;
    ApplyAnswers(*gTerminal.query);
    gTerminal.query.reset();
}

void Decode(std::string_view bytes) {
    const uint64_t now = systemclock::MonotonicNs();
    gTerminal.decoder.Feed(WithoutAnswers(bytes, now), now);
}

void ReadInput() {
    char buffer[256];
    for (;;) {
        const ssize_t count = read(gTerminal.handlers.tty, buffer, sizeof buffer);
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

// A look that cannot wait, this soon after a wait that found nothing, would find nothing sooner
// than the frame's own wait does: it is left out. The frame's work between its wait and its next
// one takes far less, so a frame polls the terminal once.
constexpr uint64_t kFreshPollNs = 2'000'000;

timespec Until(uint64_t deadlineNs) {
    const uint64_t now = systemclock::MonotonicNs();
    const uint64_t left = deadlineNs > now ? deadlineNs - now : 0;
    return {static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
}

}  // namespace

void WaitForInput(std::optional<uint64_t> deadlineNs) {
    KeyDecoder& decoder = gTerminal.decoder;
    if (deadlineNs == uint64_t{0} && gTerminal.idlePollNs != 0 && !decoder.Pending() &&
        !gTerminal.query && systemclock::MonotonicNs() - gTerminal.idlePollNs < kFreshPollNs) {
        return;
    }
    // An Esc waiting to be told from a sequence, or the start of an answer, shortens the wait.
    if (decoder.Pending() && (!deadlineNs || decoder.DeadlineNs() < *deadlineNs)) {
        deadlineNs = decoder.DeadlineNs();
    }
    if (gTerminal.query && gTerminal.query->reader.Holding() &&
        (!deadlineNs || gTerminal.query->reader.DeadlineNs() < *deadlineNs)) {
        deadlineNs = gTerminal.query->reader.DeadlineNs();
    }
    timespec timeout{};
    if (deadlineNs) timeout = Until(*deadlineNs);
    pollfd fds[2] = {{gTerminal.handlers.tty, POLLIN, 0}, {gTerminal.wakeRead, POLLIN, 0}};
    const int ready = ppoll(fds, 2, deadlineNs ? &timeout : nullptr, nullptr);
    gTerminal.idlePollNs = ready == 0 ? systemclock::MonotonicNs() : 0;
    if (ready < 0 && errno != EINTR) TerminalLost();
    EndIfTerminationRequested();
    if (ready > 0) {
        if (fds[1].revents & POLLIN) DrainWakePipe();
        if (fds[0].revents & POLLIN) ReadInput();
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) TerminalLost();
    }
    if (gTerminal.query) {
        QueryReader& reader = gTerminal.query->reader;
        reader.Timeout(systemclock::MonotonicNs());
        decoder.Feed(reader.TakeKeys(), systemclock::MonotonicNs());
        EndQueryIfAnswered();
    }
    decoder.Timeout(systemclock::MonotonicNs());
}

void StartQuery(bool askColour) {
    gTerminal.query.emplace(
        PendingQuery{QueryReader(askColour), askColour, systemclock::MonotonicNs() + kQueryCapNs});
    WriteTty(QueryBytes(askColour));
}

void AwaitAnswers() {
    if (!gTerminal.query) return;
    QueryReader& reader = gTerminal.query->reader;
    while (!reader.Answers().fenced && systemclock::MonotonicNs() < gTerminal.query->capNs) {
        const timespec timeout = Until(gTerminal.query->capNs);
        pollfd fd = {gTerminal.handlers.tty, POLLIN, 0};
        const int ready = ppoll(&fd, 1, &timeout, nullptr);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        if ((fd.revents & POLLIN) == 0) break;
        char buffer[256];
        const ssize_t count = read(gTerminal.handlers.tty, buffer, sizeof buffer);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count <= 0) break;  // the terminal went away
        // The program is ending: keys typed meanwhile have no one left to read them.
        reader.Feed(std::string_view(buffer, static_cast<std::size_t>(count)),
                    systemclock::MonotonicNs());
    }
    ApplyAnswers(*gTerminal.query);
    gTerminal.query.reset();
}

// While the terminal is too small the program stands still behind the notice: no key reaches
// it, the leave key ends it as SIGTERM does, and a large enough terminal lets it go on.
void WaitWhileTooSmall() {
    KeyDecoder noticeKeys;
    while (TooSmall()) {
        Draw();
        pollfd fds[2] = {{gTerminal.handlers.tty, POLLIN, 0}, {gTerminal.wakeRead, POLLIN, 0}};
        if (ppoll(fds, 2, nullptr, nullptr) < 0 && errno != EINTR) TerminalLost();
        if (fds[1].revents & POLLIN) DrainWakePipe();
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) TerminalLost();
        if (fds[0].revents & POLLIN) {
            char buffer[256];
            const ssize_t count = read(gTerminal.handlers.tty, buffer, sizeof buffer);
            if (count < 0 && errno != EINTR && errno != EAGAIN) TerminalLost();
            if (count > 0) {
                const uint64_t now = systemclock::MonotonicNs();
                noticeKeys.Feed(
                    WithoutAnswers(std::string_view(buffer, static_cast<std::size_t>(count)), now),
                    now);
                EndQueryIfAnswered();
            }
        }
        while (noticeKeys.KeyWaiting()) {
            const uint8_t key = noticeKeys.PopKey();
            if (key == Renderer::kLeaveKey || key == (Renderer::kLeaveKey | 0x20)) {
                EndBySignal(SIGTERM);
            }
        }
        HandleSignals();
    }
    Draw();  // the display back at once, also for a program that now waits for a key
}

}  // namespace corvo::terminal
