// The one way the player opens SDL's audio output: the subsystem started quiet and without
// signal handlers, and the default device opened mono, 16-bit, kOutputBufferFrames a callback.
// The device probe, the playback and the benchmarks all open it here.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

namespace corvo::player {

// Starts SDL's audio subsystem. SDL stays quiet and leaves the signals to the console
// realization. False, with the failing call and SDL's reason in failure, when it does not start.
bool StartAudioSubsystem(std::string& failure);

// Opens the default output at rateHz with the callback (none for a probe). SDL converts to the
// device's own rate, format and buffer, so the callback always gets kOutputBufferFrames. 0, with
// the failing call and SDL's reason in failure, when none opens; the subsystem stays started.
SDL_AudioDeviceID OpenAudioOutput(int32_t rateHz, SDL_AudioCallback callback, void* user,
                                  std::string& failure);

}  // namespace corvo::player
