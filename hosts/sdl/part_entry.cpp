// The loaded part's table: the window's opening, the SDL player's five operations and the
// libraries' versions, under the one exported name.
#include "corvo_build.h"
#include "hosts/player/versions.h"
#include "hosts/sdl/entry.h"
#include "hosts/sdl/part_services.h"
#include "hosts/window/window.h"

const corvo::sdl::Entry corvo_sdl_entry = {
    .layout = corvo::sdl::kEntryLayout,
    .version = corvo::build::kVersion.data(),
    .connect = corvo::sdl::Connect,
    .openWindow = corvo::window::Open,
    .playerInit = corvo::PlayerInit,
    .devicesPresent = corvo::DevicesPresent,
    .setVolumes = corvo::SetVolumes,
    .playModule = corvo::PlayModule,
    .stopMusic = corvo::StopMusic,
    .openmptVersion = corvo::player::OpenmptVersion,
    .sdlVersion = corvo::player::SdlVersion,
};
