// The terminal's output: frames written to /dev/tty in one write each, the terminal's size, the
// one request to grow to 80 x 25, and the colour depth the renderer draws in.
#include <sys/ioctl.h>

#include <algorithm>
#include <string>

#include "hosts/terminal/terminal_state.h"
#include "platform/lifecycle.h"

namespace corvo::terminal {
namespace {

// Asks the terminal once to grow to 80 x 25, noting the size to ask back for at the exit.
void AskToGrow() {
    if (gTerminal.handlers.growAsked) return;
    SetSizeBackBytes("\x1b[8;" + std::to_string(gTerminal.size.rows) + ";" +
                     std::to_string(gTerminal.size.columns) + "t");
    WriteTty("\x1b[8;25;80t");
}

}  // namespace

void WriteTty(const char* bytes, std::size_t length) {
    if (WriteAll(gTerminal.handlers.tty, bytes, length) || lifecycle::Ending()) return;
    EndIfTerminationRequested();
    TerminalLost();
}

void WriteTty(std::string_view bytes) { WriteTty(bytes.data(), bytes.size()); }

TerminalSize ReadSize() {
    winsize size{};
    if (ioctl(gTerminal.handlers.tty, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 ||
        size.ws_row == 0) {
        return {};  // a terminal that does not tell its size is taken as 80 x 25
    }
    return {size.ws_col, size.ws_row};
}

void Draw() {
    gTerminal.redraw = false;
    gTerminal.frame.clear();
    gTerminal.renderer->Render(*gTerminal.shown, gTerminal.frame);
    if (!gTerminal.frame.empty()) WriteTty(gTerminal.frame);
}

bool TooSmall() { return gTerminal.size.columns < kColumns || gTerminal.size.rows < kRows; }

void ServiceSignals() {
    if (HandleSignals() || gTerminal.redraw) Draw();
    if (!TooSmall()) return;
    AskToGrow();
    WaitWhileTooSmall();
}

void UseDepth(ColourDepth depth) {
    gTerminal.depth = depth;
    gTerminal.renderer.emplace(depth, gTerminal.leaving);
    gTerminal.renderer->Resize(gTerminal.size);
    gTerminal.redraw = true;
}

}  // namespace corvo::terminal
