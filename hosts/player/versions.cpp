// The loaded libopenmpt's and SDL's own version strings.
#include "hosts/player/versions.h"

#include <SDL.h>

#include <libopenmpt/libopenmpt.hpp>

namespace corvo::player {

std::string OpenmptVersion() { return "libopenmpt " + openmpt::string::get("library_version"); }

std::string SdlVersion() {
    SDL_version linked{};
    SDL_GetVersion(&linked);
    return "SDL " + std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." +
           std::to_string(linked.patch);
}

}  // namespace corvo::player
