// The program's spine: the entry, the start-up, the menu screen of the no-sound path and the exit
// sequence. Control only moves forward; none of them returns.
#pragma once

#include <cstdint>

namespace corvo {

constexpr uint16_t kTitleHoldMs = 400;
constexpr uint16_t kGoodbyeHoldMs = 850;

[[noreturn]] void RunProgram();
[[noreturn]] void StartUp();
[[noreturn]] void ShowMenuScreen();
[[noreturn]] void ExitSequence();

}  // namespace corvo
