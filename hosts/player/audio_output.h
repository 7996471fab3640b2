// The one way the player opens SDL's audio output: the subsystem started quiet and without
// signal handlers, and the default device opened mono, 16-bit, kOutputBufferFrames a callback.
// The device probe, the playback and the benchmarks all open it here.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

namespace corvo::player {

// The renderer's samples: signed 16-bit in the machine's order, one channel.
constexpr SDL_AudioFormat kOutputFormat = AUDIO_S16SYS;
constexpr int kOutputChannels = 1;
static_assert(SDL_AUDIO_BITSIZE(kOutputFormat) == 16 && SDL_AUDIO_ISSIGNED(kOutputFormat) &&
              !SDL_AUDIO_ISFLOAT(kOutputFormat));

// What is wrong with the output SDL opened for the renderer's samples at rateHz (another format,
// channel count or rate), or empty when nothing is.
std::string OutputSpecProblem(const SDL_AudioSpec& obtained, int32_t rateHz);

// Starts SDL's audio subsystem. SDL stays quiet and leaves the signals to the console
// realization. False, with the failing call and SDL's reason in failure, when it does not start.
bool StartAudioSubsystem(std::string& failure);

// Opens the default output at rateHz with the callback (none for a probe). SDL converts to the
// device's own rate, format and buffer, so the callback always gets kOutputBufferFrames; an
// output that SDL gives in another form than the renderer's is closed again. 0, with the failing
// call and the reason in failure (and SDL's error), when none opens; the subsystem stays started.
SDL_AudioDeviceID OpenAudioOutput(int32_t rateHz, SDL_AudioCallback callback, void* user,
                                  std::string& failure);

}  // namespace corvo::player
