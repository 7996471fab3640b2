// The replay on the console already taken (terminal, window or the browser's canvas): each
// application on the questionnaire screen, each answer typed again keystroke by keystroke at a
// steady pace under the questions it answered.
#pragma once

#include <cstdint>
#include <span>

#include "reader/application.h"

namespace corvo::reader {

constexpr uint16_t kReplayKeystrokeMs = 110;    // between two keystrokes of an answer
constexpr uint16_t kReplayAnswerPauseMs = 700;  // after each answer

// Replays the applications in order; any key skips to the next answer, Esc ends. Each
// application stays on screen until a key. Returns after the last one or the Esc.
void PlayReplay(std::span<const Application> applications);

}  // namespace corvo::reader
