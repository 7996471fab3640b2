// What the SDL player keeps beyond the five operations, for tests and diagnostics: the last
// library or system call that failed (the player never prints, so it keeps the name) and whether
// an audio output is open.
#pragma once

#include <string_view>

namespace corvo::player {

// The last failing call with its reason, e.g. "SDL_OpenAudioDevice: ...", or empty.
std::string_view LastPlayerFailure();

// True while a module plays through an opened audio output (false while it plays silently).
bool PlayerOutputOpen();

// True from a successful PlayModule to StopMusic.
bool PlayerPlaying();

}  // namespace corvo::player
