// The program's control of the background music: the device choice and module start at start-up,
// and the stepwise volume fades.
#pragma once

#include <cstdint>

namespace corvo {

constexpr const char* kModuleFileName = "vododara.dat";
constexpr uint16_t kMusicRateHz = 10000;
constexpr uint16_t kMusicEndModeLoop = 4;
constexpr uint16_t kMusicFadeStepMs = 10;

// Chooses the output device and starts the module; on "No sound" the run goes on in
// ShowMenuScreen and this never returns.
void StartMusic();

// Steps all four channels from startLevel - 1 down to endLevel, 10 ms apart.
void FadeMusic(uint16_t startLevel, uint16_t endLevel);

}  // namespace corvo
