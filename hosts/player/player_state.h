// What the SDL player keeps beyond the five operations, for tests, benchmarks and diagnostics:
// the audio callback's buffer, the last library or system call that failed (the player never
// prints, so it keeps the name), whether an audio output is open and whether a stopped one is
// still being released.
#pragma once

#include <cstdint>
#include <string_view>

namespace corvo::player {

// Frames per audio callback. Each buffer wakes SDL's audio thread, the largest cost of playback
// once the library renders ahead, so the buffer is long: 1,024 frames at 10,000 Hz are 102 ms,
// about ten wake-ups a second. The volume changes made since the last buffer are placed in the
// next one where they fell in time (see VolumeTimeline), so the music fade's 10 ms steps are
// heard 10 ms apart, each one buffer after it was made, instead of ten at once at the next
// buffer. SDL's close also sleeps two buffers to drain (on the release thread).
constexpr int kOutputBufferFrames = 1024;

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

// Waits for the release of a stopped output or of PlayerInit's probe to finish.
void FinishRelease();

}  // namespace corvo::player
