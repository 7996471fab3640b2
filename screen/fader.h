// The palette fades and the display snapshot: every change of screen happens in the dark, and the
// display found at start is put back at the end.
#pragma once

#include <cstdint>

#include "screen/display.h"

namespace corvo {

constexpr int kFadeSteps = 64;
constexpr uint16_t kFadeStepMs = 15;

struct DisplaySnapshot {
    std::array<DacRegister, kPaletteRegisters> palette{};
    ScreenImage cells{};
    int16_t column = 0;
    int16_t row = 0;
};

void SaveDisplayState();
void FadeOut();
void FadeIn();
void RestoreDisplayState();
void SetCursorVisible(int16_t mode);

// The snapshot as SaveDisplayState filled it.
const DisplaySnapshot& SavedDisplayState();
void ResetDisplaySnapshot();

}  // namespace corvo
