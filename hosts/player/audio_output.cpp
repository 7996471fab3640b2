// Starting SDL's audio subsystem and opening the player's output, for the probe, the playback
// and the benchmarks alike.
#include "hosts/player/audio_output.h"

#include <cstdio>

#include "hosts/player/player_state.h"

namespace corvo::player {
namespace {

void SilentSdlLog(void*, int, SDL_LogPriority, const char*) {}

// SDL keeps only its latest error, so this must run straight after the failed call, before another
// can replace the text.
void Fail(std::string& failure, const char* call) {
    failure = call;
    failure += ": ";
    failure += SDL_GetError();
}

}  // namespace

std::string OutputSpecProblem(const SDL_AudioSpec& obtained, int32_t rateHz) {
    if (obtained.format == kOutputFormat && obtained.channels == kOutputChannels &&
        obtained.freq == rateHz) {
        return {};
    }
    char problem[128];
    std::snprintf(problem, sizeof problem,
                  "the output opened as format 0x%04X, %d channel(s) at %d Hz, not the renderer's "
                  "16-bit mono at %d Hz",
                  static_cast<unsigned>(obtained.format), static_cast<int>(obtained.channels),
                  static_cast<int>(obtained.freq), static_cast<int>(rateHz));
    return problem;
}

bool StartAudioSubsystem(std::string& failure) {
    // Both settings come before the start: by default SDL takes over SIGINT and SIGTERM while
    // starting its event handling, which audio brings up too.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_LogSetOutputFunction(SilentSdlLog, nullptr);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Fail(failure, "SDL_InitSubSystem(audio)");
        return false;
    }
    return true;
}

SDL_AudioDeviceID OpenAudioOutput(int32_t rateHz, SDL_AudioCallback callback, void* user,
                                  std::string& failure) {
    SDL_AudioSpec wanted{};
    wanted.freq = rateHz;
    wanted.format = kOutputFormat;
    wanted.channels = kOutputChannels;
    wanted.samples = static_cast<Uint16>(kOutputBufferFrames);
    wanted.callback = callback;
    wanted.userdata = user;
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        Fail(failure, "SDL_OpenAudioDevice");
        return 0;
    }
    // Asked for no changes SDL converts to the device itself; should it still hand over another
    // form, the renderer's samples would play as noise.
    if (const std::string problem = OutputSpecProblem(obtained, rateHz); !problem.empty()) {
        SDL_CloseAudioDevice(device);
        SDL_SetError("%s", problem.c_str());
        Fail(failure, "SDL_OpenAudioDevice");
        return 0;
    }
    return device;
}

}  // namespace corvo::player
