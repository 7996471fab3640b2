// The corvo executable: makes sure the standard descriptors are open, reads the command line
// before anything takes the terminal (help, version and a bad line end here), then takes the
// console (the terminal, or with --window an SDL window, which is also taken when there is no
// terminal but a graphical display) and runs the program, which ends inside its exit sequence or
// on the error stop. The window, the player and the versions they report are in the part loaded
// on first need (hosts/sdl): the terminal's start maps none of their libraries.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "app/program.h"
#include "corvo_build.h"
#include "hosts/sdl/loader.h"
#include "hosts/terminal/terminal.h"
#include "hosts/window/display_available.h"
#include "platform/command_line.h"
#include "platform/lifecycle.h"
#include "screen/console.h"

namespace {

constexpr int kExitWriteError = 1;

std::string VersionText() {
    return "corvo (Corvo Application Generator) " + std::string(corvo::build::kVersion) + "\n" +
           corvo::sdl::OpenmptVersion() + "\n" + corvo::sdl::SdlVersion() + "\n" +
           corvo::command_line::CopyrightLines();
}

// Writes the text and flushes it; a failed write (a full disk, a closed pipe) is said on
// standard error and ends with exit code 1, never reported as success.
int Print(std::FILE* stream, std::string_view text, int exitCode) {
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() ||
        std::fflush(stream) != 0) {
        const int error = errno;
        std::fprintf(stderr, "corvo: write error: %s\n", std::strerror(error));
        return kExitWriteError;
    }
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int error = corvo::lifecycle::OpenClosedStandardDescriptors(); error != 0) {
        std::fprintf(stderr, "corvo: cannot open /dev/null for a closed standard descriptor: %s\n",
                     std::strerror(error));
        return EXIT_FAILURE;
    }
    namespace cli = corvo::command_line;
    // A program started with no arguments at all (not even its name) has no options either.
    const std::span<const char* const> arguments =
        argc > 1 ? std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1))
                 : std::span<const char* const>();
    const cli::ParseResult parsed = cli::Parse(arguments);
    if (!parsed.error.empty()) {
        return Print(stderr, "corvo: " + parsed.error + "\n" + cli::Usage(), cli::kExitUsage);
    }
    if (parsed.options.help) return Print(stdout, cli::Usage(), 0);
    if (parsed.options.version) return Print(stdout, VersionText(), 0);
    if (parsed.options.window ||
        (!corvo::terminal::ControllingTerminalAvailable() && corvo::window::DisplayAvailable())) {
        corvo::TakeFoundDisplay(corvo::sdl::OpenWindow());
    } else {
        corvo::TakeFoundDisplay(corvo::terminal::Open(parsed.options.color));
    }
    corvo::RunProgram();
}
