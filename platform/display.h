// The emulated PC colour text display: the model that every console realization presents.
// Cells, the 256 DAC registers, the cursor and the current attribute live here; the text console
// (screen/console.h) owns the one instance of a run and is the only code that changes it.
#pragma once

#include <array>
#include <cstdint>

namespace corvo {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kCellBytes = kColumns * kRows * 2;  // 4,000
constexpr int kPaletteRegisters = 256;

// The offset of a cell's character byte in the cells, its attribute one after it: column 1-80
// and row 1-25, as the cursor counts them.
constexpr int CellOffset(int column, int row) { return ((row - 1) * kColumns + column - 1) * 2; }

// A whole 80 x 25 text screen: character byte then attribute byte per cell, row by row.
using ScreenImage = std::array<uint8_t, kCellBytes>;
static_assert(sizeof(ScreenImage) == 4000);

// One DAC register: red, green, blue, each 0..63.
struct DacRegister {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    friend bool operator==(const DacRegister&, const DacRegister&) = default;
};

// A DAC component of 0-63 as the 0-255 that every realization shows. The DAC's output is linear
// in its level, so level x 255 / 63, rounded to the nearest, is the colour it shows.
constexpr std::array<uint8_t, 64> kDacTo8Bit = [] {
    std::array<uint8_t, 64> table{};
    for (int level = 0; level < 64; ++level) {
        table[level] = static_cast<uint8_t>((level * 255 + 31) / 63);
    }
    return table;
}();
constexpr uint8_t ExpandDac(uint8_t level6) { return kDacTo8Bit[level6 & 0x3F]; }

struct DisplayModel {
    ScreenImage cells{};
    std::array<DacRegister, kPaletteRegisters> dac{};
    uint8_t cursorColumn = 1;  // 1-based
    uint8_t cursorRow = 1;     // 1-based
    uint8_t cursorStart = 6;   // scan lines of the hardware cursor; start 20h hides it
    uint8_t cursorEnd = 7;
    uint8_t attribute = 0x07;  // the current attribute of WriteText and ClearScreen
    bool ctrlBreakCheck = true;
    friend bool operator==(const DisplayModel&, const DisplayModel&) = default;
};

// The attribute controller's default map: colour index c (0..15) is shown through this DAC
// register.
constexpr std::array<uint8_t, 16> kAttributeMap = {0,  1,  2,  3,  4,  5,  20, 7,
                                                   56, 57, 58, 59, 60, 61, 62, 63};

// The DAC as the video BIOS loads it for colour text: the 64 EGA colours in registers 0-63
// (two bits per component: the low bit adds 42, the high bit 21). The text mode set loads no
// more, and the registers above stay black.
constexpr std::array<DacRegister, kPaletteRegisters> MakeVgaPalette() {
    std::array<DacRegister, kPaletteRegisters> dac{};
    for (int i = 0; i < 64; ++i) {
        auto level = [i](int primary, int secondary) {
            return static_cast<uint8_t>(((i >> primary) & 1) * 42 + ((i >> secondary) & 1) * 21);
        };
        dac[i] = {level(2, 5), level(1, 4), level(0, 3)};
    }
    return dac;
}

constexpr std::array<DacRegister, kPaletteRegisters> kVgaPalette = MakeVgaPalette();

// The display a console realization finds at start: blanks in light grey on black, the cursor at
// the top left with its usual two-line shape, the palette at its VGA values.
constexpr DisplayModel StartDisplay() {
    DisplayModel display{};
    for (int i = 0; i < kCellBytes; i += 2) {
        display.cells[i] = ' ';
        display.cells[i + 1] = 0x07;
    }
    display.dac = kVgaPalette;
    display.attribute = display.cells[1] & 0x7F;  // the attribute under the cursor, blink off
    return display;
}

}  // namespace corvo
