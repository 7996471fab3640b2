// The radar wipe that sweeps the found screen to blanks at start-up, and the typewriter that types
// every question and message one character at a time.
#pragma once

#include <cstdint>

#include "screen/console.h"

namespace corvo {

constexpr int kRadarLines = 210;
constexpr uint16_t kTypeRandomMs = 100;  // a random 0..99 ms after each character
constexpr uint16_t kTypeFixedMs = 30;    // and then 30 ms more
constexpr char kTypeEndMark = '|';

void BlankLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void RadarWipe();
void TypeOut(const ShortText& text);

}  // namespace corvo
