// The corvo executable: opens the console (the terminal, or with --window an SDL window, which
// is also taken when there is no terminal but a graphical display) and runs the program, which
// ends inside its exit sequence or on the error stop.
#include <string_view>

#include "app/program.h"
#include "platform/terminal/terminal.h"
#include "platform/window/window.h"

int main(int argc, char** argv) {
    const bool windowAsked = argc > 1 && std::string_view(argv[1]) == "--window";
    if (windowAsked ||
        (!corvo::terminal::ControllingTerminalAvailable() && corvo::window::DisplayAvailable())) {
        corvo::window::Open();
    } else {
        corvo::terminal::Open();
    }
    corvo::RunProgram();
}
