// corvo-read --replay: the console taken in the terminal or a window, the applications played
// on it (reader/replay_screen.cpp), and the console given back.
#include "reader/replay.h"

#include "hosts/sdl/loader.h"
#include "hosts/terminal/terminal.h"
#include "platform/host.h"
#include "screen/console.h"

namespace corvo::reader {

void Replay(std::span<const Application> applications, ReplayConsole console, int exitCode) {
    if (console == ReplayConsole::kWindow) {
        TakeFoundDisplay(sdl::OpenWindow());
    } else {
        TakeFoundDisplay(terminal::Open({}, terminal::Renderer::Leaving::kEndsReplay));
    }
    PlayReplay(applications);
    host::EndProgram(exitCode);
}

}  // namespace corvo::reader
