// The output-device choice as every module player shows it: the list of the devices that the
// player reports present, written to standard output, the prompt, and the key loop that takes
// only a listed entry's letter.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/player.h"

namespace corvo {

// The device names, by entry number 0..14; the fifteenth line is "No sound".
constexpr std::array<std::string_view, kDeviceEntries> kDeviceNames = {"PC Speaker",
                                                                       "D/A converter on LPT1",
                                                                       "D/A converter on LPT2",
                                                                       "D/A converter on LPT3",
                                                                       "D/A on 1&2   (Stereo)",
                                                                       "D/A on 1&2     (Mono)",
                                                                       "Reserved",
                                                                       "Sound Blaster   (220)",
                                                                       "Mono D/A User Defined",
                                                                       "Stereo D/A User Def",
                                                                       "\"Stereo-on-1\"  (LPT?)",
                                                                       "Disney Snd Src (LPT1)",
                                                                       "Disney Snd Src (LPT2)",
                                                                       "Disney Snd Src (LPT3)",
                                                                       "Quad-on-one    (LPT?)"};
constexpr std::string_view kNoSoundName = "No sound";
constexpr int kNoSoundEntry = 15;  // its letter is p

// Writes one line per device the player reports present (DevicesPresent), "No sound" and the
// prompt, reads keys until a listed letter comes, echoes it and sets device to the entry
// number, or kDeviceNoSound.
void ChooseDevice(uint16_t& device);

}  // namespace corvo
