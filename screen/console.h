// The text console: every operation the program uses to draw, read keys, wait and draw random
// numbers. Implemented once over the display model (platform/display.h); a console realization
// beneath it presents the model and supplies keys and time (platform/host.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/display.h"

namespace corvo {

// A short text: at most 255 single-byte characters, held with its length.
constexpr int kShortTextMax = 255;
struct ShortText {
    uint8_t length = 0;
    char chars[kShortTextMax] = {};
    constexpr std::string_view View() const { return {chars, length}; }
};
static_assert(sizeof(ShortText) == 256);

constexpr ShortText MakeShortText(std::string_view text) {
    ShortText shortText{};
    const auto length = text.size() < kShortTextMax ? text.size() : kShortTextMax;
    shortText.length = static_cast<uint8_t>(length);
    for (std::size_t i = 0; i < length; ++i) shortText.chars[i] = text[i];
    return shortText;
}

// The console owns the one display model of this run: only its operations change it, and it is
// handed to the realization (host::Present) before every wait and key read. It starts on the
// display its realization found (the terminal's or window's Open).
void TakeFoundDisplay(const DisplayModel& found);

// Cells and cursor
void ClearScreen();
void MoveCursor(uint8_t column, uint8_t row);  // 1-based; outside the window is ignored
uint8_t CursorColumn();
uint8_t CursorRow();
void SetForeground(uint8_t colour);
void SetBackground(uint8_t colour);
void WriteText(uint8_t character);
void WriteText(std::string_view text);
void WriteLineEnd();
void ShowScreenImage(const ScreenImage& image);
ScreenImage ReadScreenImage();                              // the cells as they stand
void PutCellChar(int16_t x, int16_t y, uint8_t character);  // 0-based; outside is ignored
void SetCursorShape(uint8_t startLine, uint8_t endLine);

// Palette
DacRegister ReadPaletteRegister(uint8_t index);
void WritePaletteRegister(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

// Time: waits sleep to absolute deadlines, so a sequence of waits does not drift.
constexpr uint64_t kRetraceHz = 70;
void WaitMs(uint16_t milliseconds);
void WaitVerticalRetrace();

// Keyboard
bool KeyWaiting();
uint8_t ReadKeyCode();

// The PC's keyboard buffer held 15 keystrokes and refused more with a beep. BoundKeyBuffer takes
// what waits into such a buffer and drops the keystrokes beyond it, sounding the bell for each:
// the menu calls it before each key test, so a held or pasted key stops soon after it ends. An
// extended key is one keystroke. Where it is not called (an answer) every key is taken.
constexpr std::size_t kKeyBufferKeystrokes = 15;
void BoundKeyBuffer();

// Ctrl-Break check: while on, a Ctrl-Break ends the program with "^C" and exit code 255 at the
// next text output or key read.
void SetCtrlBreakCheck(bool on);

// Pseudo-random source
void SeedRandom();
uint16_t RandomBelow(uint16_t n);
uint32_t RandomSeed();
void SetRandomSeed(uint32_t seed);

// Standard output: shown at the cursor by the writing rules while it is the display, written
// to the redirected stream otherwise.
void WriteStandardOutput(std::string_view text);

}  // namespace corvo
