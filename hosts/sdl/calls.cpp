// What the corvo executable asks of its loaded part, each a call through the part's table: the
// window's opening, the versions, and the module player's five operations (platform/player.h),
// the first of which loads the part. A stop with no part loaded has nothing playing to stop.
#include "hosts/sdl/loader.h"
#include "platform/player.h"

namespace corvo {

void PlayerInit() { sdl::Loaded().playerInit(); }

std::array<bool, kDeviceEntries> DevicesPresent() { return sdl::Loaded().devicesPresent(); }

void SetVolumes(uint16_t volume1, uint16_t volume2, uint16_t volume3, uint16_t volume4) {
    sdl::Loaded().setVolumes(volume1, volume2, volume3, volume4);
}

void PlayModule(uint16_t& status, uint16_t device, uint16_t rate, uint16_t noVolumeSlide,
                uint16_t endMode, std::string_view fileName) {
    sdl::Loaded().playModule(status, device, rate, noVolumeSlide, endMode, fileName);
}

void StopMusic() {
    if (const sdl::Entry* entry = sdl::LoadedAlready()) entry->stopMusic();
}

}  // namespace corvo

namespace corvo::sdl {

DisplayModel OpenWindow() { return Loaded().openWindow(); }
std::string OpenmptVersion() { return Loaded().openmptVersion(); }
std::string SdlVersion() { return Loaded().sdlVersion(); }

}  // namespace corvo::sdl
