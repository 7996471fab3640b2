// window_probe: the program in its window, under the SDL video driver the environment names
// (pty_bench runs it with the offscreen driver unless told another). "menu" pushes the key of
// No sound and stays on the menu; "questionnaire" also starts the Artist's questionnaire and
// waits in its first answer; pty_bench measures its CPU and ends it with SIGTERM. "draw" times
// the window's whole redraw (a palette step: rasterize, scale, send) and prints one row of the
// benchmark table. CORVO_WINDOW_PROBE=WIDTHxHEIGHT sets the window's size (a full screen's, on
// an X server of that size), CORVO_WINDOW_PROBE=hidden unmaps the window as a window manager
// does a minimized one.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "app/program.h"
#include "hosts/window/window.h"
#include "platform/display.h"
#include "platform/system_clock.h"
#include "screen/console.h"
#include "screen/images.h"

namespace {

constexpr int kDrawRuns = 700;  // ten seconds of frames at 70 Hz
constexpr double kFramePeriodMs = 1000.0 / 70.0;

void Push(SDL_Event event) {
    if (SDL_PushEvent(&event) != 1) {
        std::fprintf(stderr, "window_probe: SDL_PushEvent: %s\n", SDL_GetError());
        std::exit(1);
    }
}

void PushKey(SDL_Keycode key, const char* text) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.state = SDL_PRESSED;
    down.key.keysym.sym = key;
    down.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    Push(down);
    if (text == nullptr) return;
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    std::strncpy(typed.text.text, text, sizeof typed.text.text - 1);
    Push(typed);
}

double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The window as CORVO_WINDOW_PROBE asks: its size, or hidden. Returns what the rows say of it.
std::string ShowAsAsked() {
    const char* asked = std::getenv("CORVO_WINDOW_PROBE");
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(corvo::window::Handle(), &width, &height);
    if (asked != nullptr && std::string_view(asked) == "hidden") {
        SDL_HideWindow(corvo::window::Handle());
        return "hidden";
    }
    if (asked != nullptr && std::sscanf(asked, "%dx%d", &width, &height) == 2) {
        SDL_SetWindowSize(corvo::window::Handle(), width, height);
        SDL_PumpEvents();
    }
    return std::to_string(width) + " x " + std::to_string(height);
}

// Each run changes the palette (as a fade step does) over the menu screen and draws it.
void RunDraw(const std::string& shown) {
    corvo::DisplayModel display = corvo::StartDisplay();
    display.cells = corvo::kMenuScreen;
    display.cursorStart = 0x20;
    const uint64_t wallStart = corvo::systemclock::MonotonicNs();
    const double cpuStart = ProcessCpuMs();
    for (int run = 0; run < kDrawRuns; ++run) {
        for (auto& dac : display.dac) dac.red = static_cast<uint8_t>(run % 64);
        corvo::window::PresentAt(display, corvo::systemclock::MonotonicNs());
    }
    const double wallMs =
        static_cast<double>(corvo::systemclock::MonotonicNs() - wallStart) / 1e6 / kDrawRuns;
    const double cpuMs = (ProcessCpuMs() - cpuStart) / kDrawRuns;
    std::printf(
        "| window | whole redraw (a palette step), %s driver, %s path, %s (mean of %d) | 70 Hz "
        "period %.2f ms | %.3f ms (%.3f ms CPU) | %.3f of the period | < 1 period | "
        "%s |\n",
        SDL_GetCurrentVideoDriver(), corvo::window::DrawingPathName(), shown.c_str(), kDrawRuns,
        kFramePeriodMs, wallMs, cpuMs, wallMs / kFramePeriodMs,
        wallMs < kFramePeriodMs ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view plan = argc == 2 ? argv[1] : "";
    if (plan != "menu" && plan != "questionnaire" && plan != "draw") {
        std::fprintf(stderr, "usage: window_probe menu | questionnaire | draw\n");
        return 2;
    }
    corvo::window::Open();
    const std::string shown = ShowAsAsked();
    if (plan == "draw") {
        RunDraw(shown);
        return 0;
    }
    PushKey(SDLK_p, "p");
    if (plan == "questionnaire") PushKey(SDLK_RETURN, nullptr);
    corvo::RunProgram();
}
