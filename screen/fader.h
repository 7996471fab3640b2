// The palette fades and the display snapshot: every change of screen happens in the dark, and the
// display found at start is put back at the end.
#pragma once

#include <cstdint>

#include "platform/display.h"

namespace corvo {

constexpr int kFadeSteps = 64;
constexpr uint16_t kFadeStepMs = 15;

void SaveDisplayState();
void FadeOut();
void FadeIn();
void RestoreDisplayState();
void SetCursorVisible(int16_t mode);

}  // namespace corvo
