// The terminal realization's state, in one struct, and the operations its parts lend each other:
// signals.cpp (the signal handlers and the terminal given back), input.cpp (keys, waits and the
// start-up query's answers), output.cpp (frames and the size) and terminal.cpp (Open and the
// host operations). Private to this folder.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/renderer.h"
#include "hosts/terminal/startup_query.h"
#include "platform/display.h"

namespace corvo::terminal {

// What the signal handlers touch, apart from the rest: fixed before the handlers are installed,
// or changed with every signal held, and read by them through async-signal-safe calls alone.
struct HandlerState {
    int tty = -1;
    termios saved{};  // the user's settings, put back on every way out and while stopped
    int wakeWrite = -1;
    int savedStderr = -1;
    // The bytes that give the terminal back (startup_query.h).
    char restoreBytes[64] = {};
    std::size_t restoreLength = 0;
    // Set once the terminal was asked to grow to 80 x 25; the exit then asks for the old size
    // back with sizeBackBytes, if the terminal did grow.
    char sizeBackBytes[32] = {};
    std::size_t sizeBackLength = 0;
    volatile sig_atomic_t growAsked = 0;
    volatile sig_atomic_t ownsTerminal = 0;
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t continued = 0;
    volatile sig_atomic_t stopRequested = 0;
};

// The start-up query while its answers may still come.
struct PendingQuery {
    QueryReader reader;
    bool askedColour = false;
    // The end waits for the answers until then (startup_query.h, kQueryCapNs).
    uint64_t capNs = 0;
};

struct TerminalState {
    HandlerState handlers;
    termios raw{};
    int wakeRead = -1;
    bool stdoutIsDisplay = false;
    ColourDepth depth = ColourDepth::kXterm256;
    KeyDecoder decoder;
    std::optional<Renderer> renderer;
    Renderer::Leaving leaving = Renderer::Leaving::kKeepsTyped;  // what the notice's Q keeps
    // The display found at start, and the model last handed to Present (the console's), which a
    // resize, a return from a stop or a change of colour depth draws again.
    DisplayModel found = StartDisplay();
    const DisplayModel* shown = &found;
    TerminalSize size{};
    std::string frame;
    bool redraw = false;  // the display must be drawn again before the next wait
    std::optional<PendingQuery> query;
    // When the last wait found nothing to read and no signal; 0 after one that found something.
    uint64_t idlePollNs = 0;
};

extern TerminalState gTerminal;

// signals.cpp
// Writes everything, retrying after signals and partial writes. Async-signal-safe.
bool WriteAll(int fd, const char* bytes, std::size_t length);
// Installs every handler; the terminal is not taken yet, so a signal now only sets its flag.
void InstallHandlers();
// Switches to raw input, owned from then on; false with errno set on failure.
bool TakeRawInput();
// The alternate screen, the cursor hidden, colours reset, the screen cleared.
void EnterDisplay();
// Sets the bytes that give the terminal back, and the size to ask back for.
void SetRestoreBytes(const std::string& bytes);
void SetSizeBackBytes(const std::string& bytes);
// Gives the terminal back with a failure named on standard error (lifecycle::GiveBack).
void GiveBack();
// Ends the program as the signal asks, or as a hangup when the terminal went away.
[[noreturn]] void EndBySignal(int signalNumber);
[[noreturn]] void TerminalLost();
void EndIfTerminationRequested();
// Acts on the flags the handlers set; true when the display must be drawn again.
bool HandleSignals();
void DrainWakePipe();

// output.cpp
void WriteTty(const char* bytes, std::size_t length);
void WriteTty(std::string_view bytes);
TerminalSize ReadSize();
void Draw();
bool TooSmall();
// Draws again when a signal or the query's answers asked for it; stands still behind the
// notice while the terminal is too small.
void ServiceSignals();
// The renderer for the depth, the next frame drawn in full.
void UseDepth(ColourDepth depth);

// input.cpp
// Waits for input, a signal or the deadline (none: no deadline; 0: do not wait), whichever comes
// first, and decodes what arrived.
void WaitForInput(std::optional<uint64_t> deadlineNs);
// Asks the terminal what it shows; the answers are taken out of the input as they come.
void StartQuery(bool askColour);
// Waits at most until the query's cap for answers still to come, so that none reaches the
// user's shell after the terminal is given back.
void AwaitAnswers();
// Stands still behind the small-terminal notice until the terminal is large enough.
void WaitWhileTooSmall();

}  // namespace corvo::terminal
