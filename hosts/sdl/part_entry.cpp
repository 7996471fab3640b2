// The loaded part's table: the window's opening, the SDL player's five operations and the
// libraries' versions, under the one exported name.
#include "corvo_build.h"
#include "hosts/player/versions.h"
#include "hosts/sdl/entry.h"
#include "hosts/sdl/part_services.h"
#include "hosts/window/window.h"

const corvo::sdl::Entry corvo_sdl_entry = {
    corvo::sdl::kEntryLayout,
    corvo::build::kVersion.data(),
    corvo::sdl::Connect,
    corvo::window::Open,
    corvo::PlayerInit,
    corvo::DevicesPresent,
    corvo::SetVolumes,
    corvo::PlayModule,
    corvo::StopMusic,
    corvo::player::OpenmptVersion,
    corvo::player::SdlVersion,
};
