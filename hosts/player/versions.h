// The versions of the libraries the player runs on, as loaded at run time (which may be newer
// than the headers it was built with), for the executable's --version.
#pragma once

#include <string>

namespace corvo::player {

// "libopenmpt 0.6.9", from the library itself.
std::string OpenmptVersion();

// "SDL 2.26.5", from the library itself.
std::string SdlVersion();

}  // namespace corvo::player
