// The module player: the output devices present, a looping 4-channel MOD module with a volume per
// channel, and its stop. The program drives it only through these operations; the device list
// that offers the choice is the music control's (music/device_menu.h). The executable reaches the
// libopenmpt player (hosts/player) in the part it loads on first need (hosts/sdl); the tests link
// a recording player (hosts/test) or the real one.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace corvo {

// PlayModule's status.
enum : uint16_t {
    kPlayStatusPlaying = 0,
    kPlayStatusFileError = 1,  // missing, unreadable, short or invalid file
    kPlayStatusAlreadyPlaying = 2,
    kPlayStatusNoMemory = 4,
};

// Device entry numbers; 255 is "No sound".
constexpr uint16_t kDevicePcSpeaker = 0;
constexpr uint16_t kDeviceSoundBlaster = 7;
constexpr uint16_t kDeviceNoSound = 255;
constexpr int kDeviceEntries = 15;

// Finds the output devices present; prints nothing.
void PlayerInit();

// Which device entries PlayerInit found present, by entry number; "PC Speaker" always is.
std::array<bool, kDeviceEntries> DevicesPresent();

// The volumes of the four channels, 0..255; a channel sounds at its note volume x value / 256.
void SetVolumes(uint16_t volume1, uint16_t volume2, uint16_t volume3, uint16_t volume4);

// PlayModule's endMode that loops the song without end; any other plays it once.
constexpr uint16_t kEndModeLoop = 4;

// Loads the whole module from fileName (a relative name of at most 52 characters, looked for in
// the current folder first, then in the program's data folders), starts it in the background
// and returns at once. Only noVolumeSlide 0 is served: every effect of the module is played.
void PlayModule(uint16_t& status, uint16_t device, uint16_t rate, uint16_t noVolumeSlide,
                uint16_t endMode, std::string_view fileName);

// Stops playback, releases the output and frees the module; does nothing when nothing plays.
void StopMusic();

}  // namespace corvo
