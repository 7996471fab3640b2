// Drawing the display model into 720 x 400 pixels: per cell, sixteen glyph rows of nine dots in
// the foreground or background colour, the cursor's rows over the cursor cell; and which cells
// two frames can differ in.

#include "hosts/raster/raster.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "hosts/raster/vga_font.h"
#include "hosts/text/cp437.h"

namespace corvo::raster {

namespace {

constexpr uint64_t kNsPerSecond = 1'000'000'000;
constexpr int kBiosCursorLines = 8;  // the line units of the video BIOS's cursor shapes
// The underline's lines of the eight-line shapes and the VGA's rows they stand for.
constexpr int kBiosUnderlineLine = 6;
constexpr int kVgaUnderlineRow = 13;
constexpr uint8_t kCursorHidden = 0x20;
constexpr uint8_t kCursorLineMask = 0x1F;
constexpr uint8_t kBlinkBit = 0x80;

// The line-drawing glyphs C0h-DFh carry their eighth dot into the ninth column, so that lines
// and blocks join across cells; every other glyph leaves the ninth column in the background.
constexpr bool ExtendsIntoNinthColumn(uint8_t code) { return code >= 0xC0 && code <= 0xDF; }

bool CellShowsBlink(uint8_t code, uint8_t attribute) {
    return (attribute & kBlinkBit) != 0 && !cp437::IsBlankGlyph(code);
}

// The cursor cell's offset in the cells, or -1 when the cursor is off the screen.
int CursorCellOffset(const DisplayModel& display) {
    if (display.cursorColumn < 1 || display.cursorColumn > kColumns || display.cursorRow < 1 ||
        display.cursorRow > kRows) {
        return -1;
    }
    return CellOffset(display.cursorColumn, display.cursorRow);
}

}  // namespace

Phase PhaseAtFrame(uint64_t frame70Hz) {
    return {(frame70Hz / kTextBlinkHalfFrames) % 2 == 0,
            (frame70Hz / kCursorBlinkHalfFrames) % 2 == 0};
}

uint64_t FrameAtNs(uint64_t ns) {
    // Whole seconds apart so that the product cannot overflow in any clock's lifetime.
    return ns / kNsPerSecond * kRefreshHz + ns % kNsPerSecond * kRefreshHz / kNsPerSecond;
}

uint64_t FrameStartNs(uint64_t frame70Hz) {
    return frame70Hz / kRefreshHz * kNsPerSecond +
           (frame70Hz % kRefreshHz * kNsPerSecond + kRefreshHz - 1) / kRefreshHz;
}

std::optional<uint64_t> NextPhaseChangeNs(const DisplayModel& display, uint64_t nowNs) {
    const Phase shows = EffectivePhase(display, {false, false});
    uint64_t period = 0;
    if (!shows.cursorVisible) {
        period = kCursorBlinkHalfFrames;
    } else if (!shows.blinkVisible) {
        period = kTextBlinkHalfFrames;
    } else {
        return std::nullopt;
    }
    return FrameStartNs((FrameAtNs(nowNs) / period + 1) * period);
}

CursorRows CursorRowsOf(uint8_t startLine, uint8_t endLine) {
    if ((startLine & kCursorHidden) != 0) return {};
    int first = startLine & kCursorLineMask;
    int last = endLine & kCursorLineMask;
    if (first > last) return {};
    if (last < kBiosCursorLines) {
        constexpr int kScale = kCellHeight / kBiosCursorLines;
        constexpr int kUnderlineShift = kVgaUnderlineRow - kBiosUnderlineLine;
        first = first < kBiosUnderlineLine ? first * kScale : first + kUnderlineShift;
        last = last < kBiosUnderlineLine ? last * kScale + kScale - 1 : last + kUnderlineShift;
    }
    if (first >= kCellHeight) return {};
    return {true, first, std::min(last, kCellHeight - 1)};
}

Phase EffectivePhase(const DisplayModel& display, Phase phase) {
    // Most screens have no attribute with the blink bit: one pass over the attributes finds that
    // before any cell is looked at.
    uint8_t attributes = 0;
    for (int i = 1; i < kCellBytes; i += 2) attributes |= display.cells[i];
    bool blinks = false;
    for (int i = 0; i < kCellBytes && !blinks && (attributes & kBlinkBit) != 0; i += 2) {
        blinks = CellShowsBlink(display.cells[i], display.cells[i + 1]);
    }
    const bool cursorShows = CursorCellOffset(display) >= 0 &&
                             CursorRowsOf(display.cursorStart, display.cursorEnd).visible;
    return {phase.blinkVisible || !blinks, phase.cursorVisible || !cursorShows};
}

uint32_t DacColour(DacRegister dac) {
    return uint32_t{ExpandDac(dac.red)} << 16 | uint32_t{ExpandDac(dac.green)} << 8 |
           ExpandDac(dac.blue);
}

namespace {

using Colours = std::array<uint32_t, 16>;

Colours ColoursOf(const DisplayModel& display) {
    Colours colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = DacColour(display.dac[kAttributeMap[i]]);
    }
    return colours;
}

// Where the cursor shows in a frame: its cell and rows, or no cell when it shows nowhere.
struct CursorShown {
    int cell = -1;
    CursorRows rows{};
    friend bool operator==(const CursorShown&, const CursorShown&) = default;
};

CursorShown CursorShownIn(const DisplayModel& display, Phase phase) {
    const int offset = CursorCellOffset(display);
    const CursorRows rows = CursorRowsOf(display.cursorStart, display.cursorEnd);
    if (!phase.cursorVisible || offset < 0 || !rows.visible) return {};
    return {offset / 2, rows};
}

void DrawCell(const DisplayModel& display, Phase phase, const Colours& colours,
              const CursorShown& cursor, int cell, uint32_t* pixels) {
    const int row = cell / kColumns;
    const int column = cell % kColumns;
    const uint8_t code = display.cells[cell * 2];
    const uint8_t attribute = display.cells[cell * 2 + 1];
    const uint32_t background = colours[(attribute >> 4) & 0x07];
    const uint32_t foreground = colours[attribute & 0x0F];
    const bool hidden =
        cp437::IsBlankGlyph(code) || (CellShowsBlink(code, attribute) && !phase.blinkVisible);
    const Glyph& glyph = kVgaFont[code];
    const bool ninth = ExtendsIntoNinthColumn(code);
    uint32_t* line = pixels + (row * kCellHeight) * kFrameWidth + column * kCellWidth;
    for (int y = 0; y < kCellHeight; ++y, line += kFrameWidth) {
        if (cell == cursor.cell && y >= cursor.rows.first && y <= cursor.rows.last) {
            std::fill(line, line + kCellWidth, foreground);
            continue;
        }
        const unsigned bits = hidden ? 0U : glyph[y];
        for (int x = 0; x < kGlyphWidth; ++x) {
            line[x] = (bits >> (7 - x)) & 1U ? foreground : background;
        }
        line[kGlyphWidth] = ninth && (bits & 1U) ? foreground : background;
    }
}

}  // namespace

void RasterizeCells(const DisplayModel& display, Phase phase, const CellSet& cells,
                    uint32_t* pixels) {
    const Colours colours = ColoursOf(display);
    const CursorShown cursor = CursorShownIn(display, phase);
    for (int cell = 0; cell < kColumns * kRows; ++cell) {
        if (cells[static_cast<std::size_t>(cell)]) {
            DrawCell(display, phase, colours, cursor, cell, pixels);
        }
    }
}

void RasterizeFrame(const DisplayModel& display, Phase phase, uint32_t* pixels) {
    RasterizeCells(display, phase, CellSet{}.set(), pixels);
}

CellSet ChangedCells(const DisplayModel& before, Phase beforePhase, const DisplayModel& after,
                     Phase afterPhase) {
    CellSet changed;
    if (ColoursOf(before) != ColoursOf(after)) return changed.set();
    const bool blinkFlipped = beforePhase.blinkVisible != afterPhase.blinkVisible;
    for (int row = 0; row < kRows; ++row) {
        // A row whose bytes are all as they were changes only by a blink.
        const int start = row * kColumns;
        if (!blinkFlipped && std::memcmp(after.cells.data() + start * 2,
                                         before.cells.data() + start * 2, kColumns * 2) == 0) {
            continue;
        }
        for (int cell = start; cell < start + kColumns; ++cell) {
            const uint8_t code = after.cells[cell * 2];
            const uint8_t attribute = after.cells[cell * 2 + 1];
            changed[static_cast<std::size_t>(cell)] =
                code != before.cells[cell * 2] || attribute != before.cells[cell * 2 + 1] ||
                (blinkFlipped && CellShowsBlink(code, attribute));
        }
    }
    const CursorShown was = CursorShownIn(before, beforePhase);
    const CursorShown is = CursorShownIn(after, afterPhase);
    if (was != is) {
        if (was.cell >= 0) changed.set(static_cast<std::size_t>(was.cell));
        if (is.cell >= 0) changed.set(static_cast<std::size_t>(is.cell));
    }
    return changed;
}

}  // namespace corvo::raster
