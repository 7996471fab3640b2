// The window realization: one SDL window that shows the rasterizer's 720 x 400 frame at 4:3,
// redrawing only the cells that changed (drawing.cpp), waiting on the display's connection and
// the signal watcher's pipe (events.cpp). Here: opening the window and choosing how it draws
// (into its surface without a GPU, through a texture with one), the host operations, and the
// ways out, the error stop's message shown in the window when no terminal is there to show it.
#include "hosts/window/window.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>

#include "hosts/found/found_display.h"
#include "hosts/raster/raster.h"
#include "hosts/window/window_state.h"
#include "platform/display.h"
#include "platform/lifecycle.h"
#include "platform/realization.h"
#include "platform/system_clock.h"

namespace corvo::window {

WindowState gWindow;

namespace {

constexpr char kTitle[] = "Corvo Application Generator";
// The picture is 4:3, as the monitor showed the 720 x 400 mode.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
// The window at start: this share of the desktop's height, 4:3, and never smaller than the
// mode's own height.
constexpr int kStartHeightPercent = 80;
constexpr int kMinimumHeight = raster::kFrameHeight;
// SDL's stand-ins for a display, which show nothing: taken only when SDL_VIDEODRIVER names them.
constexpr std::array<std::string_view, 2> kStandInDrivers = {"offscreen", "dummy"};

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

}  // namespace

void CloseWindow() {
    if (gWindow.window == nullptr) return;
    CloseXPut();
    SDL_DestroyTexture(gWindow.texture);
    SDL_DestroyRenderer(gWindow.renderer);
    SDL_DestroyWindow(gWindow.window);
    gWindow.texture = nullptr;
    gWindow.renderer = nullptr;
    gWindow.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Ends the program the way a signal asks: end hooks, window closed, 128 + the signal number.
// Closing the window ends it as a hangup.
[[noreturn]] void EndBySignal(int signalNumber) {
    lifecycle::EndBySignal(CloseWindow, signalNumber);
}

namespace {

// The host operations of this realization (platform/realization.h).

void Present(const DisplayModel& display) {
    gWindow.shown = &display;
    DrainEvents();
    Draw(systemclock::MonotonicNs());
}

// Present has just shown the model and taken the events.
void SleepUntilNs(uint64_t deadlineNs) {
    while (systemclock::MonotonicNs() < deadlineNs) WaitForEvents(deadlineNs);
}

bool KeyWaiting() {
    DrainEvents();
    return gWindow.keys.KeyWaiting();
}

uint8_t ReadKey() {
    while (!KeyWaiting()) WaitForEvents(std::nullopt);
    return gWindow.keys.PopKey();
}

bool TakeCtrlBreak() {
    KeyWaiting();
    return gWindow.keys.TakeCtrlBreak();
}

// A short flash of the window stands for the PC speaker's beep.
void Bell() { SDL_FlashWindow(gWindow.window, SDL_FLASH_BRIEFLY); }

// The window is the display: what the program writes to standard output appears in it.
bool StandardOutputIsDisplay() { return true; }

void WriteStandardOutputRaw(std::string_view bytes) {
    lifecycle::WriteStandardOutputOrEnd(CloseWindow, bytes);
}

[[noreturn]] void EndProgram(int exitCode) {
    Present(*gWindow.shown);
    lifecycle::End(CloseWindow, exitCode);
}

// The error stop's way of closing the window (lifecycle::End writes the message to standard
// output after it). Started without a terminal, and unless a signal asked for the end, standard
// error says the message first and the window shows it.
void ShowErrorThenClose() {
    if (lifecycle::TerminationRequested() == 0 && !HasControllingTerminal()) {
        // Standard error reaches a session's log: the line without its CR LF.
        std::string_view line = gWindow.errorMessage;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        std::fprintf(stderr, "%s: %.*s\n", lifecycle::ProgramName(), static_cast<int>(line.size()),
                     line.data());
        std::fflush(stderr);
        if (gWindow.window != nullptr) ShowErrorMessage(gWindow.errorMessage);
    }
    CloseWindow();
}

[[noreturn]] void ErrorStop(int exitCode, std::string_view message) {
    gWindow.errorMessage = message;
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

// Whether a GPU is likely to draw for an OpenGL renderer: a DRM render node opens. Without
// one, OpenGL is Mesa's rasterizer on the processor, whose upload, scaled copy and swap cost
// several times the surface path, and whose threads and memory stay for the whole run.
bool GpuAvailable() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("renderD")) {
            const int descriptor = open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
            if (descriptor >= 0) {
                close(descriptor);
                return true;
            }
        }
    }
    return false;
}

// The renderer path: the renderer that SDL_RENDER_DRIVER names, or else SDL's first choice
// (the GPU's). No vertical sync: presenting must never hold up the program's own timing.
void OpenRenderer() {
    gWindow.path = Path::kRenderer;
    gWindow.newSurface = false;
    gWindow.renderer = SDL_CreateRenderer(gWindow.window, -1, 0);
    if (gWindow.renderer == nullptr)
        FailOpen("cannot create the window's renderer", SDL_GetError());
    gWindow.texture =
        SDL_CreateTexture(gWindow.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                          raster::kFrameWidth, raster::kFrameHeight);
    if (gWindow.texture == nullptr) FailOpen("cannot create the window's texture", SDL_GetError());
}

// The surface path, when the window's surface holds 0x00RRGGBB pixels (an X shared-memory
// image, never a texture of an OpenGL: SDL_FRAMEBUFFER_ACCELERATION off unless the environment
// says otherwise). False when there is no such surface.
bool OpenSurface() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const SDL_Surface* surface = SDL_GetWindowSurface(gWindow.window);
    if (surface == nullptr) return false;
    const SDL_PixelFormat* format = surface->format;
    if (format->BytesPerPixel != 4 || format->Rmask != 0xFF0000U || format->Gmask != 0x00FF00U ||
        format->Bmask != 0x0000FFU) {
        return false;
    }
    gWindow.path = Path::kSurface;
    return true;
}

// SDL takes its offscreen or dummy driver when no display can be reached; a window there shows
// nothing and the program would wait unseen for keys that never come.
void RefuseStandInDisplay() {
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if (std::find(kStandInDrivers.begin(), kStandInDrivers.end(), driver) ==
        kStandInDrivers.end()) {
        return;
    }
    const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (named != nullptr && std::string_view(named).find(driver) != std::string_view::npos) {
        return;
    }
    FailOpen("cannot open a window", "no display");
}

}  // namespace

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
    // Where no Wayland display is named SDL is not sent to look for one: its Wayland driver says
    // on standard error that it found none (before SDL goes on to X, or fails).
    const char* driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool driverNamed = driver != nullptr && driver[0] != '\0';
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!driverNamed && (wayland == nullptr || wayland[0] == '\0')) {
        if (!DisplayAvailable()) FailOpen("cannot open a window", "no display");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // With no driver named, SDL tried every display it knows and none answered (SDL 2 went
        // on to a stand-in, refused below; SDL 3 beneath SDL 2's interface fails here).
        if (!driverNamed) FailOpen("cannot open a window", "no display");
        FailOpen("cannot start SDL's video", SDL_GetError());
    }
    RefuseStandInDisplay();
    gWindow.watcher.wakeEvent = SDL_RegisterEvents(1);
    if (gWindow.watcher.wakeEvent == static_cast<Uint32>(-1)) {
        FailOpen("cannot register an SDL event", SDL_GetError());
    }
    const SDL_Point size = StartSize();
    gWindow.window =
        SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (gWindow.window == nullptr) FailOpen("cannot open a window", SDL_GetError());
    SDL_SetWindowMinimumSize(gWindow.window, kMinimumHeight * kAspectWidth / kAspectHeight,
                             kMinimumHeight);
    const char* namedRenderer = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool rendererNamed = namedRenderer != nullptr && namedRenderer[0] != '\0';
    if (rendererNamed || GpuAvailable() || !OpenSurface()) OpenRenderer();
    gWindow.pixels.assign(raster::kFramePixels, 0);
    SDL_StartTextInput();
    WatchXDisplay();

    if (pipe2(gWindow.watcher.signalPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        FailOpen("cannot make the signal pipe", std::strerror(errno));
    }
    std::thread(WatchSignals, signals, gWindow.xDisplay == nullptr).detach();
    // The emulated PC starts on the screen of the DOS session it was started from.
    gWindow.found = found::DosSessionDisplay(found::ReadCurrentFolder());
    gWindow.shown = &gWindow.found;
    host::Select(kWindow);
    DrainEvents();
    Draw(systemclock::MonotonicNs());
    return gWindow.found;
}

void PresentAt(const DisplayModel& display, uint64_t nowNs) {
    gWindow.shown = &display;
    DrainEvents();
    Draw(nowNs);
}

SDL_Window* Handle() { return gWindow.window; }

void Deliver(const SDL_Event& event) { HandleEvent(event); }

const char* DrawingPathName() {
    SDL_RendererInfo info{};
    if (gWindow.path == Path::kSurface || SDL_GetRendererInfo(gWindow.renderer, &info) != 0)
        return "surface";
    return info.name;
}

}  // namespace corvo::window
