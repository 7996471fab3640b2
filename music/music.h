// The program's control of the background music: the device choice and module start at start-up,
// and the stepwise volume fades.
#pragma once

#include <cstdint>

namespace corvo {

constexpr const char* kModuleFileName = "vododara.dat";
constexpr uint16_t kMusicRateHz = 10000;
constexpr uint16_t kMusicFadeStepMs = 10;

// Chooses the output device and starts the module, whatever the outcome of the start; returns
// whether the title is to be shown, which it is not after the choice "No sound" (nothing is
// started then).
bool StartMusic();

// Steps all four channels from startLevel - 1 down to endLevel, 10 ms apart.
void FadeMusic(uint16_t startLevel, uint16_t endLevel);

}  // namespace corvo
