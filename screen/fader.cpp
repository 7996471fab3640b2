// Fades read every register from the display and write it back one step nearer its target; the
// only target of a fade-in is the palette recorded at start.
#include "screen/fader.h"

#include "screen/console.h"

namespace corvo {
namespace {

// The palette, cells and cursor position found at start.
struct DisplaySnapshot {
    std::array<DacRegister, kPaletteRegisters> palette{};
    ScreenImage cells{};
    int16_t column = 0;
    int16_t row = 0;
};

// Filled by SaveDisplayState, read by FadeIn and RestoreDisplayState; until the first save it
// holds only initial values.
DisplaySnapshot gSnapshot{};

// Zero stays zero: subtracting from it would wrap to 255 and flash full brightness.
uint8_t TowardZero(uint8_t component) { return component == 0 ? 0 : component - 1; }

// Only climbs, so the component must start at or below the saved one; from above it would move
// away.
uint8_t TowardSaved(uint8_t component, uint8_t saved) {
    return component != saved ? static_cast<uint8_t>(component + 1) : component;
}

}  // namespace

// Must run before the first FadeOut, which overwrites the registers read here.
void SaveDisplayState() {
    for (int index = 0; index < kPaletteRegisters; ++index) {
        gSnapshot.palette[index] = ReadPaletteRegister(static_cast<uint8_t>(index));
    }
    gSnapshot.cells = ReadScreenImage();
    gSnapshot.column = CursorColumn();
    gSnapshot.row = CursorRow();
}

// A component of 40 reaches 0 at step 40 and rests there for the other 24; the waits total 960 ms.
void FadeOut() {
    for (int step = 0; step < kFadeSteps; ++step) {
        WaitMs(kFadeStepMs);
        for (int index = 0; index < kPaletteRegisters; ++index) {
            const DacRegister c = ReadPaletteRegister(static_cast<uint8_t>(index));
            WritePaletteRegister(static_cast<uint8_t>(index), TowardZero(c.red),
                                 TowardZero(c.green), TowardZero(c.blue));
        }
    }
}

void FadeIn() {
    for (int step = 0; step < kFadeSteps; ++step) {
        WaitMs(kFadeStepMs);
        for (int index = 0; index < kPaletteRegisters; ++index) {
            const DacRegister c = ReadPaletteRegister(static_cast<uint8_t>(index));
            const DacRegister& s = gSnapshot.palette[index];
            WritePaletteRegister(static_cast<uint8_t>(index), TowardSaved(c.red, s.red),
                                 TowardSaved(c.green, s.green), TowardSaved(c.blue, s.blue));
        }
    }
}

// Leaves the palette alone; bringing the colours back is FadeIn's part.
void RestoreDisplayState() {
    ShowScreenImage(gSnapshot.cells);
    MoveCursor(static_cast<uint8_t>(gSnapshot.column), static_cast<uint8_t>(gSnapshot.row));
}

// Any mode but 0 or 1 leaves the shape as it is.
void SetCursorVisible(int16_t mode) {
    if (mode == 0) SetCursorShape(0x20, 0);
    if (mode == 1) SetCursorShape(6, 7);
}

void ResetDisplaySnapshot() { gSnapshot = DisplaySnapshot{}; }

}  // namespace corvo
