// Starting SDL's audio subsystem and opening the player's output, for the probe, the playback
// and the benchmarks alike.
#include "hosts/player/audio_output.h"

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
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = static_cast<Uint16>(kOutputBufferFrames);
    wanted.callback = callback;
    wanted.userdata = user;
    SDL_AudioSpec obtained{};
    // The final 0 permits no change to the wanted format, so obtained goes unread. The device
    // opens paused, and the callback waits for SDL_PauseAudioDevice.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) Fail(failure, "SDL_OpenAudioDevice");
    return device;
}

}  // namespace corvo::player
