// The window's waits and events: sleeps to the next deadline on the display's connection and the
// signal watcher's pipe (or in SDL's own wait with no connection to watch), SDL's events pumped
// only when the connection has something, keys handed to the key translator, the termination
// signals taken on a thread of their own, and the error stop's message waiting for its dismissal.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string_view>

#include "hosts/raster/raster.h"
#include "hosts/window/error_screen.h"
#include "hosts/window/key_translator.h"
#include "hosts/window/window_state.h"
#include "platform/display.h"
#include "platform/lifecycle.h"
#include "platform/system_clock.h"

namespace corvo::window {
namespace {

constexpr uint64_t kNsPerMs = 1'000'000;
constexpr uint64_t kNsPerSecond = 1'000'000'000;
// How long the error stop's message stays in the window when no terminal is there to show it.
constexpr uint64_t kErrorShownMs = 8000;
constexpr int kQuietMs = 50;
constexpr uint64_t kQuietLimitMs = 1000;
// How long after a wait that found nothing a look for events is left out (PumpEvents).
constexpr uint64_t kFreshWaitNs = 2'000'000;

void ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(gWindow.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // A window manager that refuses leaves the window as it is.
    SDL_SetWindowFullscreen(gWindow.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    Resized();
}

// A termination signal that the watcher passed on ends the program here, on the main thread.
void TakeSignal() {
    uint8_t signalNumber = 0;
    if (read(gWindow.watcher.signalPipe[0], &signalNumber, 1) == 1) EndBySignal(signalNumber);
}

// Sleeps on the display's connection and the signal pipe until one is readable or wakeNs (none:
// no end) has come: one wake for each deadline.
// The flush comes first: it also reads what the server sent meanwhile, and an event it queues
// must not be left waiting through the sleep.
void WaitOnDescriptors(std::optional<uint64_t> wakeNs) {
    gWindow.idleWaitNs = 0;
    XFlush(gWindow.xDisplay);
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) ||
        XEventsQueued(gWindow.xDisplay, QueuedAlready) > 0) {
        return;
    }
    std::array<pollfd, 2> watched = {
        {{gWindow.watcher.signalPipe[0], POLLIN, 0}, {gWindow.xDescriptor, POLLIN, 0}}};
    for (;;) {
        timespec left{};
        if (wakeNs) {
            const uint64_t now = systemclock::MonotonicNs();
            if (now >= *wakeNs) return;
            left = {static_cast<time_t>((*wakeNs - now) / kNsPerSecond),
                    static_cast<long>((*wakeNs - now) % kNsPerSecond)};
        }
        const int ready = ppoll(watched.data(), watched.size(), wakeNs ? &left : nullptr, nullptr);
        if (ready == 0) gWindow.idleWaitNs = systemclock::MonotonicNs();
        if (ready >= 0 || errno != EINTR) return;
    }
}

// SDL's own wait, for a window with no display descriptor to watch; the event that ends it stays
// queued. SDL counts in milliseconds: the last one is slept on the monotonic clock to the
// deadline itself.
void WaitInSdl(std::optional<uint64_t> wakeNs) {
    const uint64_t now = systemclock::MonotonicNs();
    int timeoutMs = -1;
    if (wakeNs) {
        const uint64_t leftMs = *wakeNs > now ? (*wakeNs - now) / kNsPerMs : 0;
        timeoutMs = leftMs >= 2 ? static_cast<int>(leftMs - 1) : 0;
    }
    if (timeoutMs == 0) {
        const timespec until = {static_cast<time_t>(*wakeNs / kNsPerSecond),
                                static_cast<long>(*wakeNs % kNsPerSecond)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    } else {
        SDL_WaitEventTimeout(nullptr, timeoutMs);
    }
}

// The display's connection broke (its server ended, or the network between): nothing more can
// be drawn or closed on it, so the window is forgotten rather than closed. The program ends as a
// hangup, as when the window is closed, with every typed byte written by the end hooks.
// The graphics context is kept as it is, as Xlib keeps the connection's own: neither can be freed
// on a broken connection.
void ForgetWindow() {
    gWindow.window = nullptr;
    gWindow.xDisplay = nullptr;
}

int OnDisplayLost(Display*) { lifecycle::EndBySignal(ForgetWindow, SIGHUP); }

// On X11, SDL wakes a blocked SDL_WaitEventTimeout with a message to the window sent on a second
// connection to the server, which the server may take after a request to destroy the window
// sent at once on the first: it then answers with an error that ends the program. Before the
// window goes, the events still coming are taken until none came for kQuietMs (at most
// kQuietLimitMs in all), so the server has taken the last wakeup first.
void WaitForQuiet() {
    const uint64_t limitNs = systemclock::MonotonicNs() + kQuietLimitMs * kNsPerMs;
    SDL_Event event;
    while (SDL_WaitEventTimeout(&event, kQuietMs) == 1 && systemclock::MonotonicNs() < limitNs) {
    }
}

}  // namespace

void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            EndBySignal(SIGHUP);
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    EndBySignal(SIGHUP);
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    Resized();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                    gWindow.sendAll = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
            if (window::IsFullScreenToggle(event.key)) {
                if (event.key.repeat == 0) ToggleFullScreen();
                break;
            }
            gWindow.keys.Feed(event);
            break;
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            gWindow.keys.Feed(event);
            break;
        default:
            break;
    }
}

// Takes SDL's events from the display only when its connection has something to read or Xlib
// already holds events (with no connection to watch, always). True when a termination signal
// waits in the pipe.
// A look this soon after a wait on the descriptors that found nothing would find nothing sooner
// than the next wait does: only what Xlib already holds is taken. The work of a frame between
// its waits takes far less, so a frame looks at the descriptors once.
bool PumpEvents() {
    if (gWindow.xDisplay != nullptr && gWindow.idleWaitNs != 0 &&
        systemclock::MonotonicNs() - gWindow.idleWaitNs < kFreshWaitNs) {
        if (XEventsQueued(gWindow.xDisplay, QueuedAlready) > 0) SDL_PumpEvents();
        return false;
    }
    gWindow.idleWaitNs = 0;
    std::array<pollfd, 2> watched = {
        {{gWindow.watcher.signalPipe[0], POLLIN, 0}, {gWindow.xDescriptor, POLLIN, 0}}};
    const nfds_t count = gWindow.xDisplay != nullptr ? 2 : 1;
    poll(watched.data(), count, 0);
    if (gWindow.xDisplay == nullptr || watched[1].revents != 0 ||
        XEventsQueued(gWindow.xDisplay, QueuedAlready) > 0) {
        SDL_PumpEvents();
    }
    return (watched[0].revents & POLLIN) != 0;
}

// Handles every event that waits; a termination signal ends the program.
void DrainEvents() {
    if (PumpEvents()) TakeSignal();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        HandleEvent(event);
    }
}

// Waits until wakeNs (none: no end) or until an event or a signal comes.
void Wait(std::optional<uint64_t> wakeNs) {
    if (gWindow.xDisplay != nullptr) {
        WaitOnDescriptors(wakeNs);
    } else {
        WaitInSdl(wakeNs);
    }
}

// Waits for an event or the deadline (none: no deadline), whichever comes first, waking for the
// blink and cursor phases on the way unless the window is minimized; then handles what came
// and draws what changed.
void WaitForEvents(std::optional<uint64_t> deadlineNs) {
    std::optional<uint64_t> wakeNs;
    if (!Hidden()) wakeNs = raster::NextPhaseChangeNs(*gWindow.shown, systemclock::MonotonicNs());
    if (deadlineNs && (!wakeNs || *deadlineNs < *wakeNs)) wakeNs = deadlineNs;
    Wait(wakeNs);
    DrainEvents();
    Draw(systemclock::MonotonicNs());
}

// Takes the termination signals in a thread of their own (the others keep them blocked) and
// passes each to the main thread through the pipe, waking SDL's wait when the main thread
// sleeps in it.
void WatchSignals(sigset_t signals, bool wakeSdl) {
    for (;;) {
        int signalNumber = 0;
        if (sigwait(&signals, &signalNumber) != 0) continue;
        const auto byte = static_cast<uint8_t>(signalNumber);
        while (write(gWindow.watcher.signalPipe[1], &byte, 1) < 0 && errno == EINTR) {
        }
        if (wakeSdl) {
            SDL_Event event{};
            event.type = gWindow.watcher.wakeEvent;
            SDL_PushEvent(&event);
        }
    }
}

// Started without a terminal (from a desktop menu), nobody reads standard output: the window
// shows the error stop's message on the DOS session's screen until a key, a mouse click, a
// close, a termination signal or kErrorShownMs, whichever comes first.
void ShowErrorMessage(std::string_view message) {
    gWindow.errorScreen = ErrorScreen(gWindow.found, message);
    const DisplayModel& screen = gWindow.errorScreen;
    gWindow.shown = &screen;
    // Keys typed before the stop do not dismiss a message that was not yet there.
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    gWindow.sendAll = true;
    uint64_t now = systemclock::MonotonicNs();
    Draw(now);
    const uint64_t untilNs = now + kErrorShownMs * kNsPerMs;
    while (now < untilNs) {
        std::optional<uint64_t> phaseNs;
        if (!Hidden()) phaseNs = raster::NextPhaseChangeNs(screen, now);
        Wait(phaseNs ? std::min(*phaseNs, untilNs) : untilNs);
        bool dismissed = PumpEvents();  // a termination signal
        SDL_Event event;
        while (!dismissed &&
               SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
            dismissed =
                event.type == SDL_QUIT || event.type == SDL_KEYDOWN ||
                event.type == SDL_MOUSEBUTTONDOWN ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
            if (!dismissed && event.type == SDL_WINDOWEVENT) HandleEvent(event);
        }
        if (dismissed) {
            WaitForQuiet();
            return;
        }
        now = systemclock::MonotonicNs();
        Draw(now);
    }
}

// On an X display: the connection's descriptor for the waits, and its loss ending the program
// as a hangup with every typed byte written, not through Xlib's own exit.
void WatchXDisplay() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(gWindow.window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    gWindow.xDisplay = info.info.x11.display;
    gWindow.xDescriptor = ConnectionNumber(gWindow.xDisplay);
    XSetIOErrorHandler(OnDisplayLost);
    OpenXPut(info.info.x11.window);
}

}  // namespace corvo::window
