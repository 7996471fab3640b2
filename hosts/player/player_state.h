// What the SDL player keeps beyond the five operations, for tests, benchmarks and diagnostics:
// the audio callback's buffer, the last library or system call that failed (the player never
// prints, so it keeps the name), whether an audio output is open and whether a stopped one is
// still being released.
#pragma once

#include <cstdint>
#include <string_view>

namespace corvo::player {

// Frames per audio callback. A volume change is heard from the next buffer, so the buffer sets
// how finely a fade is heard; each buffer also wakes SDL's audio thread, the largest cost of
// playback. 512 frames at 10,000 Hz are 51 ms: the music fade's 10 ms steps are heard about
// five at a time (at 256 frames, two or three, for twice the wake-ups; at 1,024, ten at a time,
// which makes a 63-step fade audibly stepped). SDL's close also sleeps two buffers to drain.
constexpr int kOutputBufferFrames = 512;

// The last failing call with its reason, e.g. "SDL_OpenAudioDevice: ...", or empty.
std::string_view LastPlayerFailure();

// True while a module plays through an opened audio output (false while it plays silently).
bool PlayerOutputOpen();

// True from a successful PlayModule to StopMusic.
bool PlayerPlaying();

// The SDL device of the open output, 0 when none (a test holds its lock to stall the close).
uint32_t PlayerOutputDevice();

// True from StopMusic of an open output until its release has been joined: by the next
// PlayerInit or PlayModule, by the player's end hook, or at the latest when the process exits.
bool PlayerReleasing();

}  // namespace corvo::player
