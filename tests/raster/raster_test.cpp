// The rasterizer checked pixel by pixel against pictures and colours worked out by hand: the
// VGA glyphs of 'A', the line and the block, the ninth column, the EGA colours through the
// attribute map, a register part-way through a fade, blink and cursor phases, the cursor's rows.
#include "hosts/raster/raster.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "hosts/raster/vga_font.h"
#include "platform/display.h"

namespace corvo::raster {
namespace {

// The colours of the default text palette, as a VGA shows them.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kBlue = 0x0000AA;
constexpr uint32_t kBrown = 0xAA5500;
constexpr uint32_t kLightGrey = 0xAAAAAA;
constexpr uint32_t kYellow = 0xFFFF55;
constexpr uint32_t kWhite = 0xFFFFFF;

// The display a console starts with (blanks in light grey on black, the VGA palette), the
// cursor hidden.
DisplayModel Blank() {
    DisplayModel display = StartDisplay();
    display.cursorStart = 0x20;
    return display;
}

void Put(DisplayModel& display, int x, int y, uint8_t code, uint8_t attribute) {
    display.cells[(y * kColumns + x) * 2] = code;
    display.cells[(y * kColumns + x) * 2 + 1] = attribute;
}

std::vector<uint32_t> Rasterize(const DisplayModel& display, Phase phase = {}) {
    std::vector<uint32_t> pixels(kFramePixels, 0xDEADBEEF);
    RasterizeFrame(display, phase, pixels.data());
    return pixels;
}

// Cell (x, y) as sixteen rows of nine characters: '#' in `foreground`, '.' in `background`;
// anything else in the frame is a fault.
std::string CellPicture(const std::vector<uint32_t>& pixels, int x, int y, uint32_t foreground,
                        uint32_t background) {
    std::string picture;
    for (int row = 0; row < kCellHeight; ++row) {
        for (int dot = 0; dot < kCellWidth; ++dot) {
            const uint32_t pixel =
                pixels[(y * kCellHeight + row) * kFrameWidth + x * kCellWidth + dot];
            picture += pixel == foreground ? '#' : pixel == background ? '.' : '?';
        }
        picture += '\n';
    }
    return picture;
}

std::string Rows(const std::vector<std::string>& rows) {
    std::string picture;
    for (const std::string& row : rows) picture += row + "\n";
    return picture;
}

const std::string kBlankCell = Rows(std::vector<std::string>(16, "........."));

TEST(Raster, GlyphsAndTheNinthColumn) {
    struct Case {
        uint8_t code;
        std::string picture;
    };
    const std::vector<Case> cases = {
        {0x41, Rows({".........", ".........", "...#.....", "..###....", ".##.##...", "##...##..",
                     "##...##..", "#######..", "##...##..", "##...##..", "##...##..", "##...##..",
                     ".........", ".........", ".........", "........."})},
        // The horizontal line joins its neighbours through the ninth column.
        {0xC4, Rows({".........", ".........", ".........", ".........", ".........", ".........",
                     ".........", "#########", ".........", ".........", ".........", ".........",
                     ".........", ".........", ".........", "........."})},
        {0xDB, Rows(std::vector<std::string>(16, "#########"))},
        // The light shade is outside C0h-DFh: its ninth column stays in the background.
        {0xB0, Rows({"...#...#.", ".#...#...", "...#...#.", ".#...#...", "...#...#.", ".#...#...",
                     "...#...#.", ".#...#...", "...#...#.", ".#...#...", "...#...#.", ".#...#...",
                     "...#...#.", ".#...#...", "...#...#.", ".#...#..."})},
        // The ends of the range and the bytes either side of it: the corner's arm and the upper
        // half block carry into the ninth column; the corner before the range and alpha after it
        // end within eight dots.
        {0xC0, Rows({"...##....", "...##....", "...##....", "...##....", "...##....", "...##....",
                     "...##....", "...######", ".........", ".........", ".........", ".........",
                     ".........", ".........", ".........", "........."})},
        {0xDF, Rows({"#########", "#########", "#########", "#########", "#########", "#########",
                     "#########", ".........", ".........", ".........", ".........", ".........",
                     ".........", ".........", ".........", "........."})},
        {0xBF, Rows({".........", ".........", ".........", ".........", ".........", ".........",
                     ".........", "#####....", "...##....", "...##....", "...##....", "...##....",
                     "...##....", "...##....", "...##....", "...##...."})},
        {0xE0, Rows({".........", ".........", ".........", ".........", ".........", ".###.##..",
                     "##..##...", "##..##...", "##..##...", "##..##...", "##..##...", ".###.##..",
                     ".........", ".........", ".........", "........."})},
        {0x00, kBlankCell},
        {0x20, kBlankCell},
        {0xFF, kBlankCell},
    };
    for (const Case& c : cases) {
        DisplayModel display = Blank();
        Put(display, 5, 3, c.code, 0x1E);
        const auto pixels = Rasterize(display);
        EXPECT_EQ(CellPicture(pixels, 5, 3, kYellow, kBlue), c.picture) << "byte " << int{c.code};
        EXPECT_EQ(CellPicture(pixels, 4, 3, kLightGrey, kBlack), kBlankCell);
        EXPECT_EQ(CellPicture(pixels, 6, 3, kLightGrey, kBlack), kBlankCell);
    }
}

TEST(Raster, ColoursThroughTheAttributeMapAndTheDac) {
    struct Case {
        const char* what;
        uint8_t attribute;
        DacRegister changed;  // written to register `index` when index >= 0
        int index;
        uint32_t foreground;
        uint32_t background;
    };
    const std::vector<Case> cases = {
        {"yellow on blue", 0x1E, {}, -1, kYellow, kBlue},
        // Colour 6 is shown through register 20: brown, not the dark yellow of register 6.
        {"brown on black", 0x06, {}, -1, kBrown, kBlack},
        {"white on light grey", 0x7F, {}, -1, kWhite, kLightGrey},
        // Yellow (63, 63, 21) after 21 steps of a fade-out.
        {"yellow mid-fade", 0x1E, {42, 42, 0}, 62, 0xAAAA00, kBlue},
        {"blue mid-fade", 0x1E, {0, 0, 21}, 1, kYellow, 0x000055},
        // A register outside the attribute map changes nothing on the screen.
        {"register 14 unused", 0x1E, {63, 0, 0}, 14, kYellow, kBlue},
        // Bit 7 is blink: the background takes bits 4-6 only.
        {"blinking on light grey", 0xF0, {}, -1, kBlack, kLightGrey},
    };
    for (const Case& c : cases) {
        DisplayModel display = Blank();
        if (c.index >= 0) display.dac[c.index] = c.changed;
        Put(display, 0, 0, 0xDD, c.attribute);  // the left half block: both colours
        const auto pixels = Rasterize(display);
        EXPECT_EQ(pixels[0], c.foreground) << c.what;
        EXPECT_EQ(pixels[kCellWidth - 1], c.background) << c.what;
        EXPECT_EQ(pixels[kFrameWidth * (kCellHeight - 1)], c.foreground) << c.what;
    }
}

TEST(Raster, PhasesAtSeventyHertz) {
    struct Case {
        uint64_t frame;
        bool blinkVisible;
        bool cursorVisible;
    };
    constexpr std::array<Case, 9> cases = {{
        {0, true, true},
        {7, true, true},
        {8, true, false},
        {15, true, false},
        {16, false, true},
        {24, false, false},
        {31, false, false},
        {32, true, true},
        {70 * 3600, true, true},  // an hour in: 252,000 frames, a whole number of periods
    }};
    for (const Case& c : cases) {
        EXPECT_EQ(PhaseAtFrame(c.frame), (Phase{c.blinkVisible, c.cursorVisible}))
            << "frame " << c.frame;
    }
    EXPECT_EQ(FrameAtNs(0), 0U);
    EXPECT_EQ(FrameAtNs(14'285'714), 0U);  // 1/70 s is 14,285,714.3 ns
    EXPECT_EQ(FrameAtNs(14'285'715), 1U);
    EXPECT_EQ(FrameAtNs(1'000'000'000), 70U);
    EXPECT_EQ(FrameAtNs(1'000'000'000'000'000'000), 70'000'000'000U);
}

TEST(Raster, BlinkingTextShowsItsBackgroundInTheHiddenPhase) {
    DisplayModel display = Blank();
    Put(display, 10, 20, 0x41, 0x9E);  // blinking yellow on blue
    Put(display, 11, 20, 0x41, 0x1E);  // the same, steady
    Put(display, 12, 20, 0xC4, 0x9E);  // a blinking line hides its ninth column too
    const auto shown = Rasterize(display, PhaseAtFrame(0));
    const auto hidden = Rasterize(display, PhaseAtFrame(16));
    const std::string a = CellPicture(shown, 11, 20, kYellow, kBlue);
    EXPECT_EQ(CellPicture(shown, 10, 20, kYellow, kBlue), a);
    EXPECT_EQ(CellPicture(hidden, 10, 20, kYellow, kBlue),
              Rows(std::vector<std::string>(16, ".........")));
    EXPECT_EQ(CellPicture(hidden, 11, 20, kYellow, kBlue), a);
    EXPECT_EQ(CellPicture(hidden, 12, 20, kYellow, kBlue),
              Rows(std::vector<std::string>(16, ".........")));
}

TEST(Raster, CursorRows) {
    struct Case {
        uint8_t start;
        uint8_t end;
        bool visible;
        int first;
        int last;
    };
    constexpr std::array<Case, 11> cases = {{
        {6, 7, true, 13, 14},  // the usual underline, in the BIOS's eight-line units: the VGA's
        {7, 7, true, 14, 14},  // own underline rows, row 15 dark
        {0, 7, true, 0, 14},   // the whole cell down to the underline
        {5, 6, true, 10, 13},  // lines 0-5 are two rows each
        {3, 3, true, 6, 7},
        {13, 14, true, 13, 14},  // rows of the sixteen-row cell as they stand
        {6, 20, true, 6, 15},    // rows past the cell are not shown
        {0x20, 0, false, 0, 0},  // bit 5 of the start hides it
        {0x26, 7, false, 0, 0},
        {7, 6, false, 0, 0},    // a start after the end
        {16, 18, false, 0, 0},  // wholly below the cell
    }};
    for (const Case& c : cases) {
        const CursorRows rows = CursorRowsOf(c.start, c.end);
        EXPECT_EQ(rows.visible, c.visible) << int{c.start} << "-" << int{c.end};
        if (c.visible) {
            EXPECT_EQ(rows.first, c.first) << int{c.start} << "-" << int{c.end};
            EXPECT_EQ(rows.last, c.last) << int{c.start} << "-" << int{c.end};
        }
    }
}

TEST(Raster, CursorDrawnInTheCellsForegroundAtItsRows) {
    DisplayModel display = Blank();
    Put(display, 2, 1, 0x41, 0x1E);
    display.cursorColumn = 3;  // 1-based: cell (2, 1)
    display.cursorRow = 2;
    display.cursorStart = 6;
    display.cursorEnd = 7;
    const std::string glyph =
        CellPicture(Rasterize(display, PhaseAtFrame(8)), 2, 1, kYellow, kBlue);
    std::string withCursor = glyph;
    for (int row = 13; row < 15; ++row) withCursor.replace(row * 10, 9, "#########");
    EXPECT_EQ(CellPicture(Rasterize(display, PhaseAtFrame(0)), 2, 1, kYellow, kBlue), withCursor);
    EXPECT_EQ(glyph.substr(0, 13 * 10), withCursor.substr(0, 13 * 10));
    EXPECT_EQ(glyph.substr(15 * 10), withCursor.substr(15 * 10));

    display.cursorStart = 0x20;
    EXPECT_EQ(CellPicture(Rasterize(display, PhaseAtFrame(0)), 2, 1, kYellow, kBlue), glyph);

    // A cursor outside the screen draws nothing anywhere.
    display.cursorStart = 0;
    display.cursorEnd = 7;
    struct Position {
        uint8_t column;
        uint8_t row;
    };
    for (const Position position :
         {Position{0, 2}, Position{81, 2}, Position{3, 0}, Position{3, 26}}) {
        display.cursorColumn = position.column;
        display.cursorRow = position.row;
        DisplayModel hidden = display;
        hidden.cursorStart = 0x20;
        EXPECT_EQ(Rasterize(display), Rasterize(hidden))
            << int{position.column} << ", " << int{position.row};
    }
}

TEST(Raster, EffectivePhaseIgnoresWhatCannotShow) {
    DisplayModel display = Blank();
    const Phase dark{false, false};
    EXPECT_EQ(EffectivePhase(display, dark), (Phase{true, true}));
    Put(display, 0, 0, ' ', 0x8F);  // a blinking blank shows no foreground
    EXPECT_EQ(EffectivePhase(display, dark), (Phase{true, true}));
    Put(display, 0, 0, 0x41, 0x8F);
    EXPECT_EQ(EffectivePhase(display, dark), (Phase{false, true}));
    display.cursorStart = 6;
    display.cursorEnd = 7;
    EXPECT_EQ(EffectivePhase(display, dark), (Phase{false, false}));
    EXPECT_EQ(EffectivePhase(display, Phase{}), (Phase{true, true}));
    display.cursorRow = 0;
    EXPECT_EQ(EffectivePhase(display, dark), (Phase{false, true}));
}

TEST(Raster, EveryGlyphButTheBlanksDrawsDots) {
    for (int code = 0; code < 256; ++code) {
        bool dots = false;
        for (const uint8_t row : kVgaFont[code]) dots = dots || row != 0;
        EXPECT_EQ(dots, code != 0 && code != 0x20 && code != 0xFF) << "byte " << code;
    }
}

}  // namespace
}  // namespace corvo::raster
