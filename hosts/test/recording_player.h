// A module player for the program's tests: it records every call with the virtual time, lists
// the devices a test chooses, and answers PlayModule with a status the test sets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/player.h"

namespace corvo::recplayer {

struct Call {
    enum Kind { kInit, kDevicesPresent, kSetVolumes, kPlay, kStop } kind = kInit;
    uint64_t atNs = 0;
    std::array<uint16_t, 4> volumes{};                  // kSetVolumes
    uint16_t device = 0;                                // kPlay
    uint16_t rate = 0, noVolumeSlide = 0, endMode = 0;  // kPlay
    std::string fileName;                               // kPlay
};

// Forgets the calls; lists "PC Speaker" and the Sound Blaster; PlayModule answers 0.
void Reset();
void SetDevicesPresent(const std::array<bool, kDeviceEntries>& present);
void SetPlayStatus(uint16_t status);
const std::vector<Call>& Calls();
bool Playing();
// The volumes the channels have now.
std::array<uint16_t, 4> Volumes();

}  // namespace corvo::recplayer
