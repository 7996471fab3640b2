// The corvo executable's side of its loaded part (corvo-sdl.so: the window realization and the
// SDL player, with SDL2, Xlib and libopenmpt): found at a fixed place beside the executable or
// relative to it as installed, never through the current folder or the environment; loaded on
// first need, checked and connected; called through its table. A start in the terminal maps
// none of those libraries.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/sdl/entry.h"
#include "platform/display.h"

namespace corvo::sdl {

// The places the part is looked for, in order and without repeats: beside the executable (the
// build tree), then the install's place for it as seen from the executable's folder, for each
// installed folder of an executable that loads it (corvo's games/, corvo-read's bin/). None when
// the executable's folder is unknown (empty).
std::vector<std::string> Candidates(std::string_view executableFolder,
                                    std::span<const std::string_view> installedFromExecutable,
                                    std::string_view fileName);

// The part's table, loaded, checked and connected on the first call. A part that is missing,
// does not load or belongs to another build ends the program: one line on standard error and
// exit code 1, through the console's end when one is open, so the terminal is given back first.
const Entry& Loaded();

// The table once the part is loaded, or null: what needs no part when none was loaded yet.
const Entry* LoadedAlready();

// The window opened as the console (window::Open, in the part).
DisplayModel OpenWindow();

// "libopenmpt 0.6.9" and "SDL 2.26.5", from the libraries the part runs on.
std::string OpenmptVersion();
std::string SdlVersion();

}  // namespace corvo::sdl
