// The window realization's state, in one struct, and the operations its parts lend each other:
// window.cpp (opening, the host operations and the ways out), events.cpp (the waits, SDL's
// events and the signal watcher) and drawing.cpp (the model drawn into the window). Private to
// this folder.
#pragma once

#include <SDL.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "hosts/raster/raster.h"
#include "hosts/window/key_translator.h"
#include "hosts/window/scaler.h"
#include "platform/display.h"

// Xlib's display connection and graphics context, which only events.cpp, drawing.cpp and
// window.cpp look into.
struct _XDisplay;
struct _XGC;

namespace corvo::window {

// What the signal watcher's thread touches, apart from the rest: fixed before the thread
// starts, and only written to or pushed through by it.
struct WatcherState {
    // The watcher writes each termination signal's number here; the main thread reads it.
    std::array<int, 2> signalPipe = {-1, -1};
    // Wakes SDL's own wait for a signal when there is no display descriptor to watch.
    Uint32 wakeEvent = 0;
};

// How the frame reaches the window: scaled here into the window's surface, or uploaded into a
// texture that the renderer scales.
enum class Path { kSurface, kRenderer };

// What the window shows: the model and the phases it was drawn with.
struct Drawn {
    bool valid = false;
    DisplayModel model{};
    raster::Phase phase{};
};

struct WindowState {
    WatcherState watcher;
    Path path = Path::kSurface;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // The X display's connection when the window is on one: waits watch its descriptor.
    _XDisplay* xDisplay = nullptr;
    int xDescriptor = -1;
    // When the last wait that found nothing to read ended (0: the last one found something):
    // a look for events this soon after it is left out.
    uint64_t idleWaitNs = 0;
    // The surface path on an X display: the window, its depth and the graphics context with which
    // the changed rectangles are put into it (none: SDL's update sends them).
    unsigned long xWindow = 0;
    int xDepth = 0;
    _XGC* xGc = nullptr;
    KeyTranslator keys;
    // The frame as last rasterized: with the cursor on the surface path, without it on the
    // renderer path (which draws the cursor over the texture).
    std::vector<uint32_t> pixels;
    Drawn drawn;
    // The display found at start, and the model last handed to Present (the console's), which
    // the waits draw again for the blink and cursor phases.
    DisplayModel found = StartDisplay();
    const DisplayModel* shown = &found;
    // The window must be sent whole again (exposed, restored, shown, resized).
    bool sendAll = true;
    // The surface path: the window's size changed, so its surface is fetched again and its bars
    // cleared; the scaler for the picture's size, and where the picture stands in the surface.
    bool newSurface = true;
    SDL_Point surfaceSize{};
    std::optional<SharpScaler> scaler;
    SDL_Rect picture{};
    // The error stop's message, and the screen that shows it when no terminal is there.
    std::string_view errorMessage;
    DisplayModel errorScreen{};
};

extern WindowState gWindow;

// window.cpp
// Closes the window and SDL's video; nothing when it is closed or forgotten.
void CloseWindow();
// Ends the program the way a signal asks: end hooks, window closed, 128 + the signal number.
// Closing the window ends it as a hangup.
[[noreturn]] void EndBySignal(int signalNumber);

// drawing.cpp
// True while the window is minimized or hidden.
bool Hidden();
// Shows the model as it stands at nowNs. Nothing is drawn while the window is minimized or
// hidden; what changed meanwhile is drawn when it shows again.
void Draw(uint64_t nowNs);
// The window's size changed: the surface path fetches the surface again, and either path sends
// the whole window.
void Resized();
// On an X display with the surface path: the graphics context for putting the changed
// rectangles into the window itself. Without one, SDL's update sends them.
void OpenXPut(unsigned long xWindow);
// Frees the graphics context while the display's connection is there.
void CloseXPut();

// events.cpp
// Handles every event that waits; a termination signal ends the program.
void DrainEvents();
// Handles one of SDL's events: keys, the window's changes and its close.
void HandleEvent(const SDL_Event& event);
// Takes SDL's events from the display only when its connection has something to read (with no
// connection to watch, always). True when a termination signal waits in the pipe.
bool PumpEvents();
// Waits until wakeNs (none: no end) or until an event or a signal comes.
void Wait(std::optional<uint64_t> wakeNs);
// Waits for an event or the deadline (none: no deadline), waking for the blink and cursor
// phases on the way; then handles what came and draws what changed.
void WaitForEvents(std::optional<uint64_t> deadlineNs);
// Takes the termination signals in a thread of its own and passes each to the main thread
// through the pipe, waking SDL's wait when the main thread sleeps in it.
void WatchSignals(sigset_t signals, bool wakeSdl);
// On an X display: the connection's descriptor for the waits, and its loss ending the program
// as a hangup with every typed byte written.
void WatchXDisplay();
// The error stop's message in the window until a key, a click, a close, a signal or its time.
void ShowErrorMessage(std::string_view message);

}  // namespace corvo::window
