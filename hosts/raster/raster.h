// The one rasterizer of the emulated display: cells, the attribute map, the DAC registers, the
// VGA font, blink and cursor turned into the 720 x 400 pixels of the PC's 80 x 25 text mode.
// The window shows these pixels and the PNG preview tool writes them.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>

#include "hosts/raster/vga_font.h"
#include "platform/display.h"

namespace corvo::raster {

constexpr int kCellWidth = 9;  // eight glyph dots and the ninth column
constexpr int kCellHeight = kGlyphRows;
constexpr int kFrameWidth = kColumns * kCellWidth;  // 720
constexpr int kFrameHeight = kRows * kCellHeight;   // 400
constexpr int kFramePixels = kFrameWidth * kFrameHeight;
static_assert(kFrameWidth == 720 && kFrameHeight == 400);

// The text mode's refresh and the two blink rates, counted in its frames: blinking text shows
// 16 frames and hides 16, the cursor shows 8 and hides 8.
constexpr uint64_t kRefreshHz = 70;
constexpr uint64_t kTextBlinkHalfFrames = 16;
constexpr uint64_t kCursorBlinkHalfFrames = 8;

// A screen image as the program shows it at rest: the start-up palette, the cursor hidden. The
// preview pictures are drawn from it.
constexpr DisplayModel PreviewDisplay(const ScreenImage& image) {
    DisplayModel display{};
    display.cells = image;
    display.dac = kVgaPalette;
    display.cursorStart = 0x20;
    return display;
}

struct Phase {
    bool blinkVisible = true;   // the foreground of cells with the blink bit is shown
    bool cursorVisible = true;  // the cursor's scan lines are shown
    friend bool operator==(const Phase&, const Phase&) = default;
};

// The phase of both blinks in the given frame; frame 0 shows both.
Phase PhaseAtFrame(uint64_t frame70Hz);

// The frame that is on screen at a time on the monotonic clock (nanoseconds since its start).
uint64_t FrameAtNs(uint64_t ns);

// When frame k of the refresh begins on the monotonic clock (the first nanosecond in it).
uint64_t FrameStartNs(uint64_t frame70Hz);

// The phase as far as it changes this display's pixels: a part that cannot show (no cell that
// blinks a visible glyph, or a hidden or off-screen cursor) reads as visible. Two frames of the
// same model can differ only when their effective phases differ.
Phase EffectivePhase(const DisplayModel& display, Phase phase);

// When the picture of the display next changes by itself (a blink or cursor phase), if ever: the
// time a realization waits to at most while nothing else happens.
std::optional<uint64_t> NextPhaseChangeNs(const DisplayModel& display, uint64_t nowNs);

// The dot rows of a cell that the cursor covers, first to last, as the model's cursor shape
// shows in the 16-row cell. A shape whose two lines are both 0-7 is in the eight-line units that
// the video BIOS takes from programs: lines 0-5 cover two rows each, and the underline's lines 6
// and 7 are the VGA's own underline rows 13 and 14, row 15 staying dark (6-7 covers rows 13-14;
// 0-7 rows 0-14). Other lines are rows as they stand, and rows past 15 are not shown. A start
// line with bit 5 set (20h) hides the cursor, and so does a start after the end: then `visible`
// is false.
struct CursorRows {
    bool visible = false;
    int first = 0;
    int last = 0;
    friend bool operator==(const CursorRows&, const CursorRows&) = default;
};
CursorRows CursorRowsOf(uint8_t startLine, uint8_t endLine);

// The 8-bit-per-component colour 0x00RRGGBB of a DAC register.
uint32_t DacColour(DacRegister dac);

// Draws the whole display model into pixels[kFramePixels], row-major from the top left,
// 0x00RRGGBB each. Bit 7 of an attribute is blink: the background is bits 4-6 (eight colours),
// and in the hidden phase a blinking cell shows its background only. The glyphs C0h-DFh repeat
// their eighth dot in the ninth column; every other glyph leaves it in the background colour.
// The cursor fills its dot rows (CursorRows) of the cursor cell in the cell's foreground
// colour.
void RasterizeFrame(const DisplayModel& display, Phase phase, uint32_t* pixels);

// One flag per cell, row by row from the top left.
using CellSet = std::bitset<kColumns * kRows>;

// Draws only the given cells into pixels[kFramePixels], each exactly as RasterizeFrame draws it.
void RasterizeCells(const DisplayModel& display, Phase phase, const CellSet& cells,
                    uint32_t* pixels);

// The cells whose pixels can differ between the frame of `before` in its phase and the frame of
// `after` in its own: those whose bytes changed, the cells that show blink when the blink phase
// flips, the old and the new cursor cell when the cursor's place, rows or phase changed; every
// cell when one of the sixteen colours changed (a fade step).
CellSet ChangedCells(const DisplayModel& before, Phase beforePhase, const DisplayModel& after,
                     Phase afterPhase);

}  // namespace corvo::raster
