// The window realization: one SDL window that shows the rasterizer's 720 x 400 frame at 4:3,
// redrawing only the cells that changed. Without a GPU the changed cells are scaled by the
// window's own sharp scaler straight into the window's surface and only those rectangles are
// sent to the display; with one, they are uploaded into a streaming texture that the GPU scales,
// the cursor drawn over it. Waits sleep to the next deadline on the display's connection and the
// signal watcher's pipe, and SDL's events are pumped only when the connection has something.
#include "hosts/window/window.h"

#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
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
#include <vector>

#include "hosts/found/found_display.h"
#include "hosts/raster/raster.h"
#include "hosts/window/error_screen.h"
#include "hosts/window/key_translator.h"
#include "hosts/window/scaler.h"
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
// SDL's stand-ins for a display, which show nothing: taken only when SDL_VIDEODRIVER names them.
constexpr std::array<std::string_view, 2> kStandInDrivers = {"offscreen", "dummy"};
// How long the error stop's message stays in the window when no terminal is there to show it.
constexpr uint64_t kErrorShownMs = 8000;
constexpr int kQuietMs = 50;
constexpr uint64_t kQuietLimitMs = 1000;

// How the frame reaches the window: scaled here into the window's surface, or uploaded into a
// texture that the renderer scales.
enum class Path { kSurface, kRenderer };

Path gPath = Path::kSurface;
SDL_Window* gWindow = nullptr;
SDL_Renderer* gRenderer = nullptr;
SDL_Texture* gTexture = nullptr;
// The X display's connection when the window is on one: waits watch its descriptor.
Display* gXDisplay = nullptr;
int gXDescriptor = -1;
// The signal watcher writes each termination signal's number here; the main thread reads it.
std::array<int, 2> gSignalPipe = {-1, -1};
// Wakes SDL's own wait for a signal when there is no display descriptor to watch.
Uint32 gWakeEvent = 0;
window::KeyTranslator gKeys;
// The frame as last rasterized: with the cursor on the surface path, without it on the
// renderer path (which draws the cursor over the texture).
std::vector<uint32_t> gPixels;

// What the window shows: the model and the phases it was drawn with.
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
// The window must be sent whole again (exposed, restored, shown, resized).
bool gSendAll = true;
// The surface path: the window's size changed, so its surface is fetched again and its bars
// cleared; the scaler for the picture's size, and where the picture stands in the surface.
bool gNewSurface = true;
SDL_Point gSurfaceSize{};
std::optional<window::SharpScaler> gScaler;
SDL_Rect gPicture{};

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

bool Hidden() {
    return (SDL_GetWindowFlags(gWindow) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

// The damaged area of the frame, one rectangle a cell row: from the first changed cell of the
// row to its last (the cells between are scaled again unchanged, which costs less than many
// small rectangles do at the display).
std::vector<SDL_Rect> FrameRectangles(const raster::CellSet& changed) {
    std::vector<SDL_Rect> rectangles;
    for (int row = 0; row < kRows; ++row) {
        int first = -1;
        int last = -1;
        for (int column = 0; column < kColumns; ++column) {
            if (!changed[static_cast<std::size_t>(row * kColumns + column)]) continue;
            if (first < 0) first = column;
            last = column;
        }
        if (first < 0) continue;
        rectangles.push_back({first * raster::kCellWidth, row * raster::kCellHeight,
                              (last - first + 1) * raster::kCellWidth, raster::kCellHeight});
    }
    return rectangles;
}

// The surface path: the changed cells rasterized, scaled into the window's surface and sent.
// A new surface (the window's size changed) is cleared to black once and drawn whole; later
// whole redraws (a fade step) touch only the picture.
void DrawToSurface(raster::Phase phase) {
    SDL_Surface* surface = SDL_GetWindowSurface(gWindow);
    // A failed draw leaves the window's old picture; the next change draws again.
    if (surface == nullptr) return;
    if (gNewSurface || surface->w != gSurfaceSize.x || surface->h != gSurfaceSize.y) {
        gSurfaceSize = {surface->w, surface->h};
        if (SDL_FillRect(surface, nullptr, 0) != 0) return;
        gPicture = window::FitFrame(surface->w, surface->h);
        if (!gScaler || gScaler->Width() != gPicture.w || gScaler->Height() != gPicture.h) {
            gScaler.emplace(gPicture.w, gPicture.h);
        }
        gDrawn.valid = false;
        gSendAll = true;
        gNewSurface = false;
    }
    const raster::CellSet changed =
        gDrawn.valid ? raster::ChangedCells(gDrawn.model, gDrawn.phase, *gShown, phase)
                     : raster::CellSet{}.set();
    if (changed.none() && !gSendAll) return;
    raster::RasterizeCells(*gShown, phase, changed, gPixels.data());
    gDrawn = {true, *gShown, phase};
    auto* pixels =
        static_cast<uint32_t*>(surface->pixels) + gPicture.y * (surface->pitch / 4) + gPicture.x;
    const std::vector<SDL_Rect> areas = FrameRectangles(changed);
    for (const SDL_Rect& area : areas) gScaler->Take(gPixels.data(), area);
    std::vector<SDL_Rect> sent;
    for (const SDL_Rect& area : areas) {
        const SDL_Rect reach = gScaler->Reach(area);
        if (reach.w <= 0) continue;
        gScaler->Scale(reach, pixels, surface->pitch / 4);
        sent.push_back({reach.x + gPicture.x, reach.y + gPicture.y, reach.w, reach.h});
    }
    if (gSendAll) {
        if (SDL_UpdateWindowSurface(gWindow) == 0) gSendAll = false;
    } else if (!sent.empty()) {
        SDL_UpdateWindowSurfaceRects(gWindow, sent.data(), static_cast<int>(sent.size()));
    }
}

// Where the cursor shows in the frame, in its colour, if it shows.
struct CursorBox {
    SDL_Rect frameArea{};
    uint32_t colour = 0;
};
std::optional<CursorBox> CursorIn(const DisplayModel& model, raster::Phase phase) {
    const raster::CursorRows rows = raster::CursorRowsOf(model.cursorStart, model.cursorEnd);
    if (!phase.cursorVisible || !rows.visible || model.cursorColumn < 1 ||
        model.cursorColumn > kColumns || model.cursorRow < 1 || model.cursorRow > kRows) {
        return std::nullopt;
    }
    const int cell = (model.cursorRow - 1) * kColumns + model.cursorColumn - 1;
    const uint8_t attribute = model.cells[cell * 2 + 1];
    return CursorBox{{(model.cursorColumn - 1) * raster::kCellWidth,
                      (model.cursorRow - 1) * raster::kCellHeight + rows.first, raster::kCellWidth,
                      rows.last - rows.first + 1},
                     raster::DacColour(model.dac[kAttributeMap[attribute & 0x0F]])};
}

// The renderer path: the changed cells (the cursor left out) uploaded into the texture, then
// the texture scaled to the window and the cursor drawn over it, so that a blink uploads
// nothing.
void DrawWithRenderer(raster::Phase phase) {
    const raster::Phase texturePhase = {phase.blinkVisible, false};
    const raster::CellSet changed =
        gDrawn.valid ? raster::ChangedCells(gDrawn.model, {gDrawn.phase.blinkVisible, false},
                                            *gShown, texturePhase)
                     : raster::CellSet{}.set();
    const std::optional<CursorBox> cursor = CursorIn(*gShown, phase);
    const bool cursorMoved = !gDrawn.valid || [&] {
        const std::optional<CursorBox> was = CursorIn(gDrawn.model, gDrawn.phase);
        return was.has_value() != cursor.has_value() ||
               (cursor &&
                (std::memcmp(&was->frameArea, &cursor->frameArea, sizeof(SDL_Rect)) != 0 ||
                 was->colour != cursor->colour));
    }();
    if (changed.none() && !cursorMoved && !gSendAll) return;
    raster::RasterizeCells(*gShown, texturePhase, changed, gPixels.data());
    for (const SDL_Rect& area : FrameRectangles(changed)) {
        if (SDL_UpdateTexture(gTexture, &area,
                              gPixels.data() + area.y * raster::kFrameWidth + area.x,
                              raster::kFrameWidth * static_cast<int>(sizeof(uint32_t))) != 0) {
            return;
        }
    }
    gDrawn = {true, *gShown, phase};
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(gRenderer, &width, &height) != 0) return;
    const SDL_Rect target = window::FitFrame(width, height);
    SDL_SetRenderDrawColor(gRenderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(gRenderer);
    SDL_RenderCopy(gRenderer, gTexture, nullptr, &target);
    if (cursor) {
        const SDL_Rect& box = cursor->frameArea;
        const int left = target.x + box.x * target.w / raster::kFrameWidth;
        const int top = target.y + box.y * target.h / raster::kFrameHeight;
        const int right = target.x + (box.x + box.w) * target.w / raster::kFrameWidth;
        const int bottom = target.y + (box.y + box.h) * target.h / raster::kFrameHeight;
        const SDL_Rect scaled = {left, top, right - left, std::max(bottom - top, 1)};
        SDL_SetRenderDrawColor(gRenderer, static_cast<Uint8>(cursor->colour >> 16),
                               static_cast<Uint8>(cursor->colour >> 8),
                               static_cast<Uint8>(cursor->colour), SDL_ALPHA_OPAQUE);
        SDL_RenderFillRect(gRenderer, &scaled);
    }
    SDL_RenderPresent(gRenderer);
    gSendAll = false;
}

// Shows the model as it stands at nowNs. Nothing is drawn while the window is minimized or
// hidden; what changed meanwhile is drawn when it shows again.
void Draw(uint64_t nowNs) {
    if (Hidden()) return;
    const raster::Phase phase =
        raster::EffectivePhase(*gShown, raster::PhaseAtFrame(raster::FrameAtNs(nowNs)));
    if (gDrawn.valid && !gSendAll && !gNewSurface && gDrawn.phase == phase &&
        gDrawn.model == *gShown) {
        return;
    }
    if (gPath == Path::kSurface) {
        DrawToSurface(phase);
    } else {
        DrawWithRenderer(phase);
    }
}

// The window's size changed: the surface path fetches the surface again, and either path sends
// the whole window.
void Resized() {
    gNewSurface = gPath == Path::kSurface;
    gSendAll = true;
}

void ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(gWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // A window manager that refuses leaves the window as it is.
    SDL_SetWindowFullscreen(gWindow, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    Resized();
}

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
                    gSendAll = true;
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
            gKeys.Feed(event);
            break;
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            gKeys.Feed(event);
            break;
        default:
            break;
    }
}

// A termination signal that the watcher passed on ends the program here, on the main thread.
void TakeSignal() {
    uint8_t signalNumber = 0;
    if (read(gSignalPipe[0], &signalNumber, 1) == 1) EndBySignal(signalNumber);
}

// Takes SDL's events from the display only when its connection has something to read or Xlib
// already holds events (with no connection to watch, always). True when a termination signal
// waits in the pipe.
bool PumpEvents() {
    std::array<pollfd, 2> watched = {{{gSignalPipe[0], POLLIN, 0}, {gXDescriptor, POLLIN, 0}}};
    const nfds_t count = gXDisplay != nullptr ? 2 : 1;
    poll(watched.data(), count, 0);
    if (gXDisplay == nullptr || watched[1].revents != 0 ||
        XEventsQueued(gXDisplay, QueuedAlready) > 0) {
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

// Sleeps on the display's connection and the signal pipe until one is readable or wakeNs (none:
// no end) has come: one wake for each deadline.
void WaitOnDescriptors(std::optional<uint64_t> wakeNs) {
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) ||
        XEventsQueued(gXDisplay, QueuedAlready) > 0) {
        return;
    }
    XFlush(gXDisplay);
    std::array<pollfd, 2> watched = {{{gSignalPipe[0], POLLIN, 0}, {gXDescriptor, POLLIN, 0}}};
    for (;;) {
        timespec left{};
        if (wakeNs) {
            const uint64_t now = systemclock::MonotonicNs();
            if (now >= *wakeNs) return;
            left = {static_cast<time_t>((*wakeNs - now) / kNsPerSecond),
                    static_cast<long>((*wakeNs - now) % kNsPerSecond)};
        }
        if (ppoll(watched.data(), watched.size(), wakeNs ? &left : nullptr, nullptr) >= 0 ||
            errno != EINTR) {
            return;
        }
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

// Waits until wakeNs (none: no end) or until an event or a signal comes.
void Wait(std::optional<uint64_t> wakeNs) {
    if (gXDisplay != nullptr) {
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
    if (!Hidden()) wakeNs = raster::NextPhaseChangeNs(*gShown, systemclock::MonotonicNs());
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
        while (write(gSignalPipe[1], &byte, 1) < 0 && errno == EINTR) {
        }
        if (wakeSdl) {
            SDL_Event event{};
            event.type = gWakeEvent;
            SDL_PushEvent(&event);
        }
    }
}

// The display's connection broke (its server ended, or the network between): nothing more can
// be drawn or closed on it, so the window is forgotten rather than closed. The program ends as a
// hangup, as when the window is closed, with every typed byte written by the end hooks.
void ForgetWindow() {
    gWindow = nullptr;
    gXDisplay = nullptr;
}

int OnDisplayLost(Display*) { lifecycle::EndBySignal(ForgetWindow, SIGHUP); }

// The host operations of this realization (platform/realization.h).

void Present(const DisplayModel& display) {
    gShown = &display;
    DrainEvents();
    Draw(systemclock::MonotonicNs());
}

// Present has just shown the model and taken the events.
void SleepUntilNs(uint64_t deadlineNs) {
    while (systemclock::MonotonicNs() < deadlineNs) WaitForEvents(deadlineNs);
}

bool KeyWaiting() {
    DrainEvents();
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
    gSendAll = true;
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
    gPath = Path::kRenderer;
    gNewSurface = false;
    gRenderer = SDL_CreateRenderer(gWindow, -1, 0);
    if (gRenderer == nullptr) FailOpen("cannot create the window's renderer", SDL_GetError());
    gTexture = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 raster::kFrameWidth, raster::kFrameHeight);
    if (gTexture == nullptr) FailOpen("cannot create the window's texture", SDL_GetError());
}

// The surface path, when the window's surface holds 0x00RRGGBB pixels (an X shared-memory
// image, never a texture of an OpenGL: SDL_FRAMEBUFFER_ACCELERATION off unless the environment
// says otherwise). False when there is no such surface.
bool OpenSurface() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const SDL_Surface* surface = SDL_GetWindowSurface(gWindow);
    if (surface == nullptr) return false;
    const SDL_PixelFormat* format = surface->format;
    if (format->BytesPerPixel != 4 || format->Rmask != 0xFF0000U || format->Gmask != 0x00FF00U ||
        format->Bmask != 0x0000FFU) {
        return false;
    }
    gPath = Path::kSurface;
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

// On an X display: the connection's descriptor for the waits, and its loss ending the program
// as a hangup with every typed byte written, not through Xlib's own exit.
void WatchXDisplay() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(gWindow, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    gXDisplay = info.info.x11.display;
    gXDescriptor = ConnectionNumber(gXDisplay);
    XSetIOErrorHandler(OnDisplayLost);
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
        // With no driver named, SDL tried every display it knows and none answered (SDL 2 went
        // on to a stand-in, refused below; SDL 3 beneath SDL 2's interface fails here).
        const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if (named == nullptr || named[0] == '\0') FailOpen("cannot open a window", "no display");
        FailOpen("cannot start SDL's video", SDL_GetError());
    }
    RefuseStandInDisplay();
    gWakeEvent = SDL_RegisterEvents(1);
    if (gWakeEvent == static_cast<Uint32>(-1)) {
        FailOpen("cannot register an SDL event", SDL_GetError());
    }
    const SDL_Point size = StartSize();
    gWindow = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                               size.y, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (gWindow == nullptr) FailOpen("cannot open a window", SDL_GetError());
    SDL_SetWindowMinimumSize(gWindow, kMinimumHeight * kAspectWidth / kAspectHeight,
                             kMinimumHeight);
    const char* namedRenderer = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool rendererNamed = namedRenderer != nullptr && namedRenderer[0] != '\0';
    if (rendererNamed || GpuAvailable() || !OpenSurface()) OpenRenderer();
    gPixels.assign(raster::kFramePixels, 0);
    SDL_StartTextInput();
    WatchXDisplay();

    if (pipe2(gSignalPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        FailOpen("cannot make the signal pipe", std::strerror(errno));
    }
    std::thread(WatchSignals, signals, gXDisplay == nullptr).detach();
    // The emulated PC starts on the screen of the DOS session it was started from.
    gFound = found::DosSessionDisplay(found::ReadCurrentFolder());
    gShown = &gFound;
    host::Select(kWindow);
    DrainEvents();
    Draw(systemclock::MonotonicNs());
    return gFound;
}

void PresentAt(const DisplayModel& display, uint64_t nowNs) {
    gShown = &display;
    DrainEvents();
    Draw(nowNs);
}

SDL_Window* Handle() { return gWindow; }

void Deliver(const SDL_Event& event) { HandleEvent(event); }

const char* DrawingPathName() {
    SDL_RendererInfo info{};
    if (gPath == Path::kSurface || SDL_GetRendererInfo(gRenderer, &info) != 0) return "surface";
    return info.name;
}

}  // namespace window
}  // namespace corvo
