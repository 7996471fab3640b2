// The window realization: one SDL window with a streaming 720 x 400 texture that the shared
// rasterizer fills, redrawn only when the display model or a blink phase changed. Waits sleep in
// SDL_WaitEventTimeout to the next deadline; termination signals are taken by a thread in
// sigwait and handed to the main thread as an SDL event.
#include "hosts/window/window.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "hosts/found/found_display.h"
#include "hosts/raster/raster.h"
#include "hosts/window/error_screen.h"
#include "hosts/window/key_translator.h"
#include "platform/display.h"
#include "platform/lifecycle.h"
#include "platform/realization.h"
#include "platform/system_clock.h"

namespace corvo {
namespace {

constexpr char kTitle[] = "Corvo Application Generator";
constexpr uint64_t kNsPerMs = 1'000'000;
constexpr uint64_t kNsPerSecond = 1'000'000'000;
// The picture is 4:3, as the monitor showed the 720 x 400 mode.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
// The window at start: this share of the desktop's height, 4:3, and never smaller than the
// mode's own height.
constexpr int kStartHeightPercent = 80;
constexpr int kMinimumHeight = raster::kFrameHeight;
// How long the error stop's message stays in the window when no terminal is there to show it.
constexpr uint64_t kErrorShownMs = 8000;
constexpr int kQuietMs = 50;
constexpr uint64_t kQuietLimitMs = 1000;

SDL_Window* gWindow = nullptr;
SDL_Renderer* gRenderer = nullptr;
SDL_Texture* gTexture = nullptr;
Uint32 gSignalEvent = 0;
window::KeyTranslator gKeys;
std::vector<uint32_t> gPixels;

// What the texture holds: the model and the phases it was drawn with.
struct Drawn {
    bool valid = false;
    DisplayModel model{};
    raster::Phase phase{};
};
Drawn gDrawn;
// The display found at start, and the model last handed to Present (the console's), which the
// waits draw again for the blink and cursor phases.
DisplayModel gFound = StartDisplay();
const DisplayModel* gShown = &gFound;
// The texture is current, but the window must show it again (resized, exposed, full screen).
bool gCopyAgain = false;

bool HasControllingTerminal() {
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return false;
    close(tty);
    return true;
}

[[noreturn]] void FailOpen(const char* what, const char* why) {
    std::fprintf(stderr, "%s: %s: %s\n", lifecycle::ProgramName(), what, why);
    std::exit(1);
}

void CloseWindow() {
    if (gWindow == nullptr) return;
    SDL_DestroyTexture(gTexture);
    SDL_DestroyRenderer(gRenderer);
    SDL_DestroyWindow(gWindow);
    gTexture = nullptr;
    gRenderer = nullptr;
    gWindow = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Ends the program the way a signal asks: end hooks, window closed, 128 + the signal number.
// Closing the window ends it as a hangup.
[[noreturn]] void EndBySignal(int signalNumber) {
    lifecycle::EndBySignal(CloseWindow, signalNumber);
}

void Show() {
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(gRenderer, &width, &height) != 0) return;
    const SDL_Rect target = window::FitFrame(width, height);
    // A failed draw leaves the window's old picture; the next change draws again.
    SDL_SetRenderDrawColor(gRenderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(gRenderer);
    SDL_RenderCopy(gRenderer, gTexture, nullptr, &target);
    SDL_RenderPresent(gRenderer);
    gCopyAgain = false;
}

void Draw(uint64_t nowNs) {
    const raster::Phase phase =
        raster::EffectivePhase(*gShown, raster::PhaseAtFrame(raster::FrameAtNs(nowNs)));
    const bool same = gDrawn.valid && gDrawn.model == *gShown && gDrawn.phase == phase;
    if (!same) {
        raster::RasterizeFrame(*gShown, phase, gPixels.data());
        if (SDL_UpdateTexture(gTexture, nullptr, gPixels.data(),
                              raster::kFrameWidth * static_cast<int>(sizeof(uint32_t))) != 0) {
            return;
        }
        gDrawn = {true, *gShown, phase};
    } else if (!gCopyAgain) {
        return;
    }
    Show();
}

void ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(gWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // A window manager that refuses leaves the window as it is.
    SDL_SetWindowFullscreen(gWindow, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    gCopyAgain = true;
}

void HandleEvent(const SDL_Event& event) {
    if (event.type == gSignalEvent) EndBySignal(event.user.code);
    switch (event.type) {
        case SDL_QUIT:
            EndBySignal(SIGHUP);
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) EndBySignal(SIGHUP);
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SHOWN ||
                event.window.event == SDL_WINDOWEVENT_RESTORED) {
                gCopyAgain = true;
            }
            break;
        case SDL_KEYDOWN:
            if (window::IsFullScreenToggle(event.key)) {
                if (event.key.repeat == 0) ToggleFullScreen();
                break;
            }
            gKeys.Feed(event);
            break;
        case SDL_TEXTINPUT:
            gKeys.Feed(event);
            break;
        default:
            break;
    }
}

// Handles every event already queued, and redraws what resizing or a phase changed.
void HandleQueuedEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) HandleEvent(event);
    Draw(systemclock::MonotonicNs());
}

// Waits for an event or the deadline (none: no deadline), whichever comes first, waking for the
// blink and cursor phases on the way. SDL counts in milliseconds: the last one is slept on the
// monotonic clock to the deadline itself.
void WaitForEvents(std::optional<uint64_t> deadlineNs) {
    const uint64_t now = systemclock::MonotonicNs();
    std::optional<uint64_t> wakeNs = raster::NextPhaseChangeNs(*gShown, now);
    if (deadlineNs && (!wakeNs || *deadlineNs < *wakeNs)) wakeNs = deadlineNs;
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
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeoutMs) == 1) HandleEvent(event);
    }
    HandleQueuedEvents();
}

// Takes the termination signals in a thread of their own (the others keep them blocked) and
// hands each to the main thread as an event.
void WatchSignals(sigset_t signals) {
    for (;;) {
        int signalNumber = 0;
        if (sigwait(&signals, &signalNumber) != 0) continue;
        SDL_Event event{};
        event.type = gSignalEvent;
        event.user.code = signalNumber;
        SDL_PushEvent(&event);
    }
}

// The host operations of this realization (platform/realization.h).

void Present(const DisplayModel& display) {
    gShown = &display;
    HandleQueuedEvents();
}

void SleepUntilNs(uint64_t deadlineNs) {
    HandleQueuedEvents();
    while (systemclock::MonotonicNs() < deadlineNs) WaitForEvents(deadlineNs);
}

bool KeyWaiting() {
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) HandleEvent(event);
    return gKeys.KeyWaiting();
}

uint8_t ReadKey() {
    while (!KeyWaiting()) WaitForEvents(std::nullopt);
    return gKeys.PopKey();
}

bool TakeCtrlBreak() {
    KeyWaiting();
    return gKeys.TakeCtrlBreak();
}

// A short flash of the window stands for the PC speaker's beep.
void Bell() { SDL_FlashWindow(gWindow, SDL_FLASH_BRIEFLY); }

// The window is the display: what the program writes to standard output appears in it.
bool StandardOutputIsDisplay() { return true; }

void WriteStandardOutputRaw(std::string_view bytes) {
    lifecycle::WriteStandardOutputOrEnd(CloseWindow, bytes);
}

[[noreturn]] void EndProgram(int exitCode) {
    Present(*gShown);
    lifecycle::End(CloseWindow, exitCode);
}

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

// Started without a terminal (from a desktop menu), nobody reads standard output: the window
// shows the error stop's message on the DOS session's screen until a key, a mouse click, a
// close, a termination signal or kErrorShownMs, whichever comes first.
void ShowErrorMessage(std::string_view message) {
    static DisplayModel screen;
    screen = window::ErrorScreen(gFound, message);
    gShown = &screen;
    // Keys typed before the stop do not dismiss a message that was not yet there.
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    gCopyAgain = true;
    uint64_t now = systemclock::MonotonicNs();
    Draw(now);
    const uint64_t untilNs = now + kErrorShownMs * kNsPerMs;
    while (now < untilNs) {
        const std::optional<uint64_t> phaseNs = raster::NextPhaseChangeNs(screen, now);
        const uint64_t wakeNs = phaseNs ? std::min(*phaseNs, untilNs) : untilNs;
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>((wakeNs - now) / kNsPerMs) + 1) == 1) {
            if (event.type == gSignalEvent || event.type == SDL_QUIT || event.type == SDL_KEYDOWN ||
                event.type == SDL_MOUSEBUTTONDOWN ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
                WaitForQuiet();
                return;
            }
            if (event.type == SDL_WINDOWEVENT) gCopyAgain = true;
        }
        now = systemclock::MonotonicNs();
        Draw(now);
    }
}

// The error stop's way of closing the window (lifecycle::End writes the message to standard
// output after it). Started without a terminal, and unless a signal asked for the end, standard
// error says the message first and the window shows it.
std::string_view gErrorMessage;
void ShowErrorThenClose() {
    if (lifecycle::TerminationRequested() == 0 && !HasControllingTerminal()) {
        // Standard error reaches a session's log: the line without its CR LF.
        std::string_view line = gErrorMessage;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        std::fprintf(stderr, "%s: %.*s\n", lifecycle::ProgramName(), static_cast<int>(line.size()),
                     line.data());
        std::fflush(stderr);
        if (gWindow != nullptr) ShowErrorMessage(gErrorMessage);
    }
    CloseWindow();
}

[[noreturn]] void ErrorStop(int exitCode, std::string_view message) {
    gErrorMessage = message;
    lifecycle::EndOnError(ShowErrorThenClose, exitCode, message);
}

constexpr host::Realization kWindow = {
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

// The window's size at start: 4:3, a good part of the desktop's height.
SDL_Point StartSize() {
    SDL_Rect usable{};
    int height = kMinimumHeight;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        height = std::max(kMinimumHeight, usable.h * kStartHeightPercent / 100);
    }
    return {height * kAspectWidth / kAspectHeight, height};
}

// Whether the renderer draws through an OpenGL that rasterizes on the processor (Mesa's
// llvmpipe, softpipe or swrast): the renderer's context is current when this is asked.
bool RendersThroughSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    const std::string_view name = info.name;
    if (name != "opengl" && name != "opengles2" && name != "opengles") return false;
    using GetString = const unsigned char* (*)(unsigned int);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* text = getString(kGlRenderer);
    if (text == nullptr) return false;
    const std::string_view glRenderer = reinterpret_cast<const char*>(text);
    for (std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer"}) {
        if (glRenderer.find(software) != std::string_view::npos) return true;
    }
    return false;
}

// The first renderer SDL offers (the one SDL_RENDER_DRIVER names, if set), unless it is an
// OpenGL rasterized on the processor: its upload, scaled copy and swap cost several times
// SDL's own software renderer, which then draws into the window's surface directly rather than
// through that OpenGL again. No vertical sync: presenting must never hold up the program's own
// timing.
SDL_Renderer* CreateRenderer() {
    SDL_Renderer* renderer = SDL_CreateRenderer(gWindow, -1, 0);
    if (renderer == nullptr) FailOpen("cannot create the window's renderer", SDL_GetError());
    const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if ((named != nullptr && named[0] != '\0') || !RendersThroughSoftwareGl(renderer)) {
        return renderer;
    }
    SDL_DestroyRenderer(renderer);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(gWindow, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) FailOpen("cannot create the window's renderer", SDL_GetError());
    return renderer;
}

}  // namespace

namespace window {

bool DisplayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return true;
    }
    return false;
}

SDL_Rect FitFrame(int outputWidth, int outputHeight) {
    int width = outputWidth;
    int height = outputWidth * kAspectHeight / kAspectWidth;
    if (height > outputHeight) {
        height = outputHeight;
        width = outputHeight * kAspectWidth / kAspectHeight;
    }
    return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

DisplayModel Open() {
    // Blocked before any thread starts, so that every later thread (SDL's, the player's)
    // inherits the mask and only the watcher takes these signals.
    sigset_t signals;
    sigemptyset(&signals);
    for (int signalNumber : lifecycle::kTerminationSignals) sigaddset(&signals, signalNumber);
    if (const int error = pthread_sigmask(SIG_BLOCK, &signals, nullptr); error != 0) {
        FailOpen("cannot block the termination signals", std::strerror(error));
    }
    // A closed standard output shows as a failed write.
    if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
        FailOpen("cannot ignore SIGPIPE", std::strerror(errno));
    }

    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The picture is stretched to 4:3 and scaled; smoothing keeps the columns even.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        FailOpen("cannot start SDL's video", SDL_GetError());
    }
    gSignalEvent = SDL_RegisterEvents(1);
    if (gSignalEvent == static_cast<Uint32>(-1)) {
        FailOpen("cannot register an SDL event", SDL_GetError());
    }
    const SDL_Point size = StartSize();
    gWindow = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                               size.y, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (gWindow == nullptr) FailOpen("cannot open a window", SDL_GetError());
    SDL_SetWindowMinimumSize(gWindow, kMinimumHeight * kAspectWidth / kAspectHeight,
                             kMinimumHeight);
    gRenderer = CreateRenderer();
    gTexture = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 raster::kFrameWidth, raster::kFrameHeight);
    if (gTexture == nullptr) FailOpen("cannot create the window's texture", SDL_GetError());
    gPixels.assign(raster::kFramePixels, 0);
    SDL_StartTextInput();

    std::thread(WatchSignals, signals).detach();
    // The emulated PC starts on the screen of the DOS session it was started from.
    gFound = found::DosSessionDisplay(found::ReadCurrentFolder());
    gShown = &gFound;
    host::Select(kWindow);
    HandleQueuedEvents();
    return gFound;
}

void PresentAt(const DisplayModel& display, uint64_t nowNs) {
    gShown = &display;
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) HandleEvent(event);
    Draw(nowNs);
}

SDL_Window* Handle() { return gWindow; }

}  // namespace window
}  // namespace corvo
