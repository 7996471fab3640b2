// The program's order from start to exit: RunProgram takes the screen, starts the music, shows
// the title and the menu, runs the questionnaire of the role chosen and leaves through the exit
// sequence. Each step is a procedure that returns to it; only the exit sequence ends the program.
#pragma once

#include <cstdint>

namespace corvo {

constexpr uint16_t kTitleHoldMs = 400;
constexpr uint16_t kGoodbyeHoldMs = 850;

[[noreturn]] void RunProgram();

// Takes the screen (snapshot, radar wipe), starts the music and, unless "No sound" was chosen,
// shows the title.
void StartUp();

// Fades out what is shown and fades the menu screen in.
void ShowMenuScreen();

// Shows the goodbye screen, puts back the display found at start, stops the music and ends the
// program with exit code 0.
[[noreturn]] void ExitSequence();

}  // namespace corvo
