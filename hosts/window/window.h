// The window realization of the console: the emulated PC display drawn as the 720 x 400 text
// mode in an SDL2 window, shown at 4:3 and scaled to the window, keys from SDL's key and text
// events, time from the monotonic clock. Open takes the window and selects this realization.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "hosts/window/display_available.h"
#include "platform/display.h"

namespace corvo::window {

// Opens the window and makes it the console for the rest of the run. On failure writes a
// one-line "<program>: ..." error to standard error and exits with code 1. Returns the display
// found at start (the DOS session of the current folder), for the console to take.
DisplayModel Open();

// Where the 4:3 picture goes in an output of the given size: the largest 4:3 rectangle that
// fits, centred.
SDL_Rect FitFrame(int outputWidth, int outputHeight);

// The open window, for tests and the screenshot: the model is drawn at nowNs on the monotonic
// clock (which decides the blink and cursor phases), and Handle gives the SDL window.
void PresentAt(const DisplayModel& display, uint64_t nowNs);
SDL_Window* Handle();

// Hands the window one event as if it came from SDL's queue, on the program's thread. For the
// tests' typed text: SDL 2's interface over SDL 3 cannot push a text event (it hands SDL 3 no
// event at all, which crashes), while key and window events push as before.
void Deliver(const SDL_Event& event);

// How the window draws, for the benchmarks: "surface" (scaled here into the window's surface) or
// the name of the SDL renderer that scales a texture.
const char* DrawingPathName();

}  // namespace corvo::window
