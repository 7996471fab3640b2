// The module player's five operations over libopenmpt and SDL2 audio. Threads: the program's
// thread calls them; once a module plays, the SDL audio callback thread owns the renderer and the
// shaper until StopMusic silences it and hands the playback to the release thread, which closes
// the device and frees the module. Volumes and the stop's time cross in the volume timeline's
// terms: each is heard one buffer period after it was made.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "hosts/player/audio_output.h"
#include "hosts/player/player_sdl_state.h"
#include "hosts/player/player_state.h"
#include "platform/lifecycle.h"
#include "platform/player.h"

namespace corvo {

player::PlayerState player::gPlayer;

namespace {

using player::gPlayer;
using player::kModChannels;
using player::Playback;

constexpr uint16_t kMaxVolume = 255;
constexpr int32_t kProbeRateHz = 10000;  // the rate the program plays at; any opens the same

// The end hook: stops the music and waits for its release, so nothing of the player outlives
// the program.
void EndPlayer() {
    StopMusic();
    gPlayer.release.Join();
}

}  // namespace

void PlayerInit() {
    gPlayer.release.Join();
    gPlayer.present.fill(false);
    gPlayer.present[kDevicePcSpeaker] = true;
    SDL_AudioDeviceID probe = 0;
    {
        const player::QuietStandardError quiet;
        if (!player::StartAudioSubsystem(gPlayer.lastFailure)) return;
        probe = player::OpenAudioOutput(kProbeRateHz, nullptr, nullptr, gPlayer.lastFailure);
        if (probe == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
    }
    gPlayer.present[kDeviceSoundBlaster] = true;
    // SDL's close sleeps out two buffers of the probe (about 200 ms): it goes to the release
    // thread, so the device list follows at once. PlayModule joins it before it opens again.
    // The release quiets standard error itself, so it starts after this quiet has ended: started
    // inside it, it would take /dev/null for standard error and put that back when it ends.
    try {
        auto opened = std::make_unique<Playback>();
        opened->device = probe;
        gPlayer.release.Start(std::move(opened));
        lifecycle::AddEndHook(EndPlayer);  // an early end waits for that close as well
    } catch (const std::bad_alloc&) {
        const player::QuietStandardError quiet;
        SDL_CloseAudioDevice(probe);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

std::array<bool, kDeviceEntries> DevicesPresent() { return gPlayer.present; }

void SetVolumes(uint16_t volume1, uint16_t volume2, uint16_t volume3, uint16_t volume4) {
    const std::array<uint16_t, kModChannels> volumes = {volume1, volume2, volume3, volume4};
    uint32_t packed = 0;
    for (int channel = 0; channel < kModChannels; ++channel) {
        packed |= static_cast<uint32_t>(std::min(volumes[channel], kMaxVolume)) << (8 * channel);
    }
    gPlayer.callback.volumes.Set(packed, player::NowNs());
}

// Only noVolumeSlide 0 is served: every effect of the module plays, volume slides included.
void PlayModule(uint16_t& status, uint16_t device, uint16_t rate, uint16_t /*noVolumeSlide*/,
                uint16_t endMode, std::string_view fileName) {
    if (gPlayer.playback) {
        status = kPlayStatusAlreadyPlaying;
        return;
    }
    gPlayer.release.Join();
    std::unique_ptr<Playback> playback;
    try {
        playback = std::make_unique<Playback>();
    } catch (const std::bad_alloc&) {
        player::FailStart("PlayModule", "out of memory",
                          "out of memory for " + std::string(fileName));
        status = kPlayStatusNoMemory;
        return;
    }
    const auto rateHz = static_cast<int32_t>(rate);
    status = player::LoadForPlayback(*playback, rateHz, endMode == kEndModeLoop, fileName);
    if (status != kPlayStatusPlaying) return;
    gPlayer.playback = std::move(playback);
    lifecycle::AddEndHook(EndPlayer);
    // A device that is not listed here has no sound of its own: the module plays silently.
    if (device != kDevicePcSpeaker && device != kDeviceSoundBlaster) return;
    const auto character = device == kDevicePcSpeaker ? player::OutputCharacter::kPcSpeaker
                                                      : player::OutputCharacter::kSoundBlaster;
    gPlayer.playback->shaper.emplace(character, rateHz);
    gPlayer.callback.renderFailed.store(false, std::memory_order_relaxed);
    gPlayer.callback.volumes
        .Restart();  // no callback runs yet: it starts at the volumes set before
    if (!player::OpenOutput(*gPlayer.playback, rateHz)) return;
    SDL_PauseAudioDevice(gPlayer.playback->device, 0);
}

// Silent from this moment on the output's timeline: the callback ends the sound at the stop's
// frame as it places the volume changes, so everything set before it is heard. The close (after
// that buffer, then SDL's drain) and the freeing go to the release thread. A playback without an
// output is freed here.
void StopMusic() {
    if (!gPlayer.playback) return;
    std::unique_ptr<Playback> playback = std::move(gPlayer.playback);
    if (playback->device == 0) return;
    playback->stopAtNs.store(player::NowNs(), std::memory_order_release);
    gPlayer.release.Start(std::move(playback));
}

namespace player {

std::string_view LastPlayerFailure() {
    return gPlayer.callback.renderFailed.load(std::memory_order_relaxed) ? player::kRenderFailure
                                                                         : gPlayer.lastFailure;
}
bool PlayerOutputOpen() { return gPlayer.playback && gPlayer.playback->device != 0; }
bool PlayerPlaying() { return gPlayer.playback != nullptr; }
uint32_t PlayerOutputDevice() { return gPlayer.playback ? gPlayer.playback->device : 0; }
bool PlayerReleasing() { return gPlayer.release.Pending(); }
void FinishRelease() { gPlayer.release.Join(); }

}  // namespace player
}  // namespace corvo
