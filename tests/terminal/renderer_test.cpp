// The renderer by its effect: its output replayed into a virtual terminal must show the model,
// across random changes of cells, palette and cursor, in larger and resized terminals; and its
// frames must stay small when little changed.
#include "hosts/terminal/renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "hosts/text/cp437.h"
#include "platform/display.h"
#include "virtual_terminal.h"

namespace corvo::terminal {
namespace {

using testing::VirtualTerminal;
using testing::VtCell;

// Starts from a screen that is known down to the byte: cells are pairs of a character and an
// attribute, so the loop steps by two and gives each cell a blank on attribute 0x07, colour 7 on
// background 0. The remaining fields keep their initial values.
DisplayModel BlankModel() {
    DisplayModel model{};
    for (int i = 0; i < kCellBytes; i += 2) {
        model.cells[i] = ' ';
        model.cells[i + 1] = 0x07;
    }
    model.dac = kVgaPalette;
    return model;
}

// A 6-bit DAC level as 8 bits, computed apart from the renderer: the nearest of level x 255 / 63.
uint8_t LinearLevel(uint8_t level6) {
    return static_cast<uint8_t>(std::lround(level6 * 255.0 / 63.0));
}

// On the Linux console a cell holds a colour number, and the palette entry the colour.
uint32_t ShownColour(const VirtualTerminal& vt, uint32_t colour, ColourDepth depth) {
    if (depth != ColourDepth::kLinuxConsole || (colour & VtCell::kConsole) == 0) return colour;
    return vt.ConsoleRgb(static_cast<int>(colour & 0x0F));
}

// An attribute colour reaches its DAC register through kAttributeMap, so a palette change at the
// mapped register, not at the colour's own number, is what alters the result.
uint32_t ExpectedColour(const DisplayModel& model, int colourIndex, ColourDepth depth) {
    const DacRegister dac = model.dac[kAttributeMap[colourIndex]];
    const uint8_t red = LinearLevel(dac.red);
    const uint8_t green = LinearLevel(dac.green);
    const uint8_t blue = LinearLevel(dac.blue);
    // The 256-colour value uses the header's own NearestXterm256, so this comparison cannot find
    // an error in that function; the test NearestXtermColours checks it against fixed indices. The
    // kIndexed mark keeps index 16 apart from the RGB value 16.
    if (depth == ColourDepth::kXterm256) {
        return VtCell::kIndexed | NearestXterm256(red, green, blue);
    }
    // The components are packed as 0xRRGGBB: register {10, 20, 30} expands to 40, 81, 121 and
    // gives 0x285179.
    return (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue;
}

// Checks what every display cell shows and the cursor; reports the number of wrong cells and the
// first one.
void ExpectShows(const VirtualTerminal& vt, const DisplayModel& model, TerminalSize size,
                 ColourDepth depth) {
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(vt.Faults().empty()) << "first fault: " << vt.Faults().front();
    // The terminal must be at least as large as the display, or the offsets turn negative. Integer
    // division puts an odd spare column or row at the right or the bottom: 101 x 32 leaves 21 and
    // 7, so the display starts at column 10, row 3.
    const int left = (size.columns - kColumns) / 2;
    const int top = (size.rows - kRows) / 2;
    int wrong = 0;
    std::string first;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const int offset = (row * kColumns + column) * 2;
            const uint8_t attribute = model.cells[offset + 1];
            const VtCell& cell = vt.At(left + column, top + row);
            // A blank shows no foreground, so its foreground and blink may be anything.
            const uint8_t glyph = model.cells[offset];
            const bool blank = glyph == 0 || glyph == ' ' || glyph == 255;
            // On the console ShownColour has already turned numbers into RGB, so the expected
            // value must be the full RGB colour as well.
            const ColourDepth expected =
                depth == ColourDepth::kLinuxConsole ? ColourDepth::kTrueColour : depth;
            const bool same = cell.glyph == cp437::kGlyphs[glyph] &&
                              (blank || ShownColour(vt, cell.foreground, depth) ==
                                            ExpectedColour(model, attribute & 0x0F, expected)) &&
                              ShownColour(vt, cell.background, depth) ==
                                  ExpectedColour(model, (attribute >> 4) & 7, expected) &&
                              (blank || cell.blink == ((attribute & 0x80) != 0));
            // The postfix increment runs for each wrong cell, but the place is written just for
            // the first. One failure with a count is readable where a bad frame could otherwise
            // report two thousand.
            if (!same && wrong++ == 0) {
                std::ostringstream where;
                where << "column " << column << " row " << row;
                first = where.str();
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "first wrong cell at " << first;
    // Bit 0x20 of the start line hides the cursor whatever the other bits say. Position and shape
    // are then not compared, as a hidden cursor may be left anywhere.
    const bool hidden = (model.cursorStart & 0x20) != 0;
    EXPECT_EQ(vt.CursorVisible(), !hidden);
    if (!hidden) {
        // The model counts columns and rows from 1 and the virtual terminal from 0, hence the
        // minus one.
        EXPECT_EQ(vt.CursorColumn(), left + model.cursorColumn - 1);
        EXPECT_EQ(vt.CursorRow(), top + model.cursorRow - 1);
        // DECSCUSR 3 is the blinking underline, 1 the blinking block.
        EXPECT_EQ(vt.CursorShape(), model.cursorStart == 6 && model.cursorEnd == 7 ? 3 : 1);
    }
}

// One random change of the kind the program makes: cells, a run of text, the palette, the cursor.
void Mutate(DisplayModel& model, std::mt19937& random) {
    // The remainder is taken directly from the generator, whose sequence the C++ standard fixes,
    // so a seed gives the same changes with any standard library; the standard's distributions do
    // not promise that. n must be above zero.
    auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    switch (below(10)) {
        case 0:
        case 1:
        case 2:
        case 3: {
            const int count = 1 + below(40);
            for (int k = 0; k < count; ++k) {
                const int cell = below(kColumns * kRows);
                model.cells[cell * 2] = static_cast<uint8_t>(below(256));
                model.cells[cell * 2 + 1] = static_cast<uint8_t>(below(256));
            }
            break;
        }
        case 4:
        case 5: {
            const int start = below(kColumns * kRows);
            const int length = 1 + below(120);
            const auto attribute = static_cast<uint8_t>(below(256));
            // A run goes on across row ends but stops at the last cell of the screen, since start
            // + length may lie up to 119 cells beyond it.
            for (int cell = start; cell < start + length && cell < kColumns * kRows; ++cell) {
                model.cells[cell * 2] = static_cast<uint8_t>('A' + below(26));
                model.cells[cell * 2 + 1] = attribute;
            }
            break;
        }
        case 6:
        case 7: {
            const int count = 1 + below(6);
            for (int k = 0; k < count; ++k) {
                // About half the changes are aimed at the sixteen registers that attributes can
                // show. The others fall anywhere among 256, mostly on registers whose change must
                // not be visible.
                const int index = below(2) == 0 ? kAttributeMap[below(16)] : below(256);
                // A braced list evaluates its parts from left to right, so red, green and blue
                // take their draws in a fixed order.
                model.dac[index] = {static_cast<uint8_t>(below(64)),
                                    static_cast<uint8_t>(below(64)),
                                    static_cast<uint8_t>(below(64))};
            }
            break;
        }
        case 8:
            model.cursorColumn = static_cast<uint8_t>(1 + below(kColumns));
            model.cursorRow = static_cast<uint8_t>(1 + below(kRows));
            break;
        default: {
            // The pairs are an underline, a hidden cursor, a full block, and a hidden cursor
            // again. The last, 0x26, is 6 with the hiding bit set, so code that looked at the low
            // bits alone would take it for a visible underline.
            constexpr uint8_t kShapes[][2] = {{6, 7}, {0x20, 0}, {0, 7}, {0x26, 7}};
            const int shape = below(4);
            model.cursorStart = kShapes[shape][0];
            model.cursorEnd = kShapes[shape][1];
            break;
        }
    }
}

struct Layout {
    ColourDepth depth;
    TerminalSize size;
};

// Renderer, virtual terminal and model live through all the frames of a layout. Each frame builds
// on what earlier ones left on the screen, so a cell that an update forgets stays wrong and is
// found at the next comparison.
TEST(Renderer, RandomChangesShowAsTheModel) {
    // The 80 x 25 layouts leave no margin at all, 101 x 32 leaves an odd one in both directions,
    // and the rest leave even ones.
    const Layout layouts[] = {
        {ColourDepth::kTrueColour, {80, 25}},   {ColourDepth::kXterm256, {80, 25}},
        {ColourDepth::kTrueColour, {101, 32}},  {ColourDepth::kXterm256, {132, 43}},
        {ColourDepth::kLinuxConsole, {80, 25}}, {ColourDepth::kLinuxConsole, {100, 37}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(::testing::Message() << layout.size.columns << " x " << layout.size.rows);
        // The generator is seeded anew for each layout, so they go through the same sequence of
        // models and differ just in depth and size.
        std::mt19937 random(1234);
        Renderer renderer(layout.depth);
        renderer.Resize(layout.size);
        VirtualTerminal vt(layout.size.columns, layout.size.rows);
        DisplayModel model = BlankModel();
        for (int frame = 0; frame < 400; ++frame) {
            const int changes = 1 + static_cast<int>(random() % 3);
            for (int k = 0; k < changes; ++k) Mutate(model, random);
            // The string begins empty in each frame, so the terminal is fed this frame's bytes and
            // not those of an earlier one again.
            std::string bytes;
            renderer.Render(model, bytes);
            vt.Replay(bytes);
            ExpectShows(vt, model, layout.size, layout.depth);
            // The first bad frame ends the whole test: the frames after it start from a screen
            // that is already wrong and would repeat the same failure.
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << "at frame " << frame;
                return;
            }
        }
    }
}

TEST(Renderer, AFrameWithNothingVisibleChangedWritesNothing) {
    // The renderer is used without a call to Resize here. The console and fade tests below do the
    // same and expect their output to fill an 80 x 25 terminal.
    Renderer renderer(ColourDepth::kTrueColour);
    DisplayModel model = BlankModel();
    model.cells[0] = 'x';
    model.cells[1] = 0x1E;
    std::string bytes;
    renderer.Render(model, bytes);
    EXPECT_FALSE(bytes.empty());

    struct Case {
        const char* name;
        void (*change)(DisplayModel&);
    };
    // The changes pile up in one model, and each is judged against the frame before it. Cell 2
    // gets attribute 0x8C: its colour 12 and blink do not show on a blank, and its background,
    // (0x8C >> 4) & 7, is still 0. Cell 3 goes from one blank code to another.
    const Case cases[] = {
        {"no change", [](DisplayModel&) {}},
        {"a cell written with what it holds", [](DisplayModel& m) { m.cells[0] = 'x'; }},
        {"a register no attribute shows",
         [](DisplayModel& m) {
             m.dac[100] = {1, 2, 3};
         }},
        {"the attribute of WriteText", [](DisplayModel& m) { m.attribute = 0x4F; }},
        {"the foreground and blink of a blank", [](DisplayModel& m) { m.cells[5] = 0x8C; }},
        {"a blank 0 where a blank 32 was", [](DisplayModel& m) { m.cells[6] = 0; }},
    };
    for (const Case& c : cases) {
        c.change(model);
        bytes.clear();
        renderer.Render(model, bytes);
        EXPECT_EQ(bytes, "") << c.name;
    }
    // The counterpart: a renderer that wrote nothing at all would pass the loop above. The letter
    // also puts colour 6 on the screen, which the palette change below needs in order to be
    // visible.
    model.cells[8] = 'y';
    model.cells[9] = 0x06;
    bytes.clear();
    renderer.Render(model, bytes);
    EXPECT_FALSE(bytes.empty());
    model.dac[kAttributeMap[6]] = {10, 20, 30};  // colour 6 shows through register 20
    bytes.clear();
    renderer.Render(model, bytes);
    EXPECT_FALSE(bytes.empty());
}

// The model does not change between the two renders, so a renderer that compared cells alone would
// write nothing after Resize. The new virtual terminal got none of the first frame and shows the
// model only if everything is drawn again.
TEST(Renderer, AResizeRedrawsInFullAndCentres) {
    Renderer renderer(ColourDepth::kTrueColour);
    std::mt19937 random(99);
    DisplayModel model = BlankModel();
    for (int k = 0; k < 30; ++k) Mutate(model, random);
    std::string bytes;
    renderer.Render(model, bytes);

    const TerminalSize larger{117, 38};
    renderer.Resize(larger);
    VirtualTerminal vt(larger.columns, larger.rows);
    // In 117 x 38 the display takes columns 18 to 97 and rows 6 to 30, counted from 0. Both texts
    // start outside it, at (0, 0) and (99, 29), where ExpectShows does not look; the checks below
    // find out whether the margins were cleared.
    vt.Replay("\x1b[1;1HSTALE\x1b[30;100Hcontent");  // what the terminal held before
    bytes.clear();
    renderer.Render(model, bytes);
    vt.Replay(bytes);
    ExpectShows(vt, model, larger, ColourDepth::kTrueColour);
    EXPECT_EQ(vt.At(0, 0).glyph, U' ');
    EXPECT_EQ(vt.At(99, 29).glyph, U' ');
    // The margin has the terminal's default background, not the model's colour 0.
    EXPECT_EQ(vt.At(0, 0).background, VtCell::kDefault);
}

TEST(Renderer, ASmallTerminalShowsANoticeUntilItIsLargeEnough) {
    // Both sizes are too small in both directions; 24 columns also force the notice over many more
    // rows.
    const TerminalSize sizes[] = {{70, 20}, {24, 10}};
    for (const TerminalSize small : sizes) {
        SCOPED_TRACE(::testing::Message() << small.columns << " x " << small.rows);
        Renderer renderer(ColourDepth::kTrueColour);
        DisplayModel model = BlankModel();
        renderer.Resize(small);
        VirtualTerminal vt(small.columns, small.rows);
        std::string bytes;
        renderer.Render(model, bytes);
        vt.Replay(bytes);
        // The rows, their trailing blanks cut and joined with one blank, are the notice's words
        // in order: every break falls between two words.
        std::string shown;
        for (int row = 0; row < small.rows; ++row) {
            std::string text = vt.RowText(row);
            // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the
            // whole row is erased and then skipped. Leading blanks stay, so an indented row would
            // fail the comparison.
            text.erase(text.find_last_not_of(' ') + 1);
            if (!text.empty()) shown += (shown.empty() ? "" : " ") + text;
        }
        EXPECT_EQ(shown, "Corvo needs a terminal of 80 x 25; this one is " +
                             std::to_string(small.columns) + " x " + std::to_string(small.rows) +
                             ". Make the window at least 80 x 25 to go on where it stopped, or "
                             "press Q to leave (what you typed is kept).");
        EXPECT_FALSE(vt.CursorVisible());
        EXPECT_TRUE(vt.Faults().empty());

        // The notice is already on the screen, so a change of the model must not make it be
        // written again. The cell is kept in the model and has to appear once the terminal is
        // large enough.
        model.cells[0] = 'Q';  // the program runs on; nothing of it is drawn
        bytes.clear();
        renderer.Render(model, bytes);
        EXPECT_EQ(bytes, "");

        renderer.Resize({80, 25});
        // This terminal has not seen the notice or any earlier frame, so the first frame after the
        // resize must be complete by itself.
        VirtualTerminal fits(80, 25);
        bytes.clear();
        renderer.Render(model, bytes);
        fits.Replay(bytes);
        ExpectShows(fits, model, {80, 25}, ColourDepth::kTrueColour);
    }
}

// A replay has no answer to keep: its notice says what Q does there.
TEST(Renderer, TheNoticeOfAReplaySaysQLeavesTheReplay) {
    Renderer renderer(ColourDepth::kTrueColour, Renderer::Leaving::kEndsReplay);
    renderer.Resize({60, 20});
    VirtualTerminal vt(60, 20);
    std::string bytes;
    renderer.Render(BlankModel(), bytes);
    vt.Replay(bytes);
    std::string shown;
    // Rows are joined here without trimming or an added blank, unlike in the test above, so the
    // searched words have to hold together at a width of 60.
    for (int row = 0; row < 20; ++row) shown += vt.RowText(row);
    EXPECT_NE(shown.find("or press Q to leave the replay."), std::string::npos) << shown;
    // The promise to keep what was typed belongs to the other wording and must not appear here.
    EXPECT_EQ(shown.find("kept"), std::string::npos) << shown;
}

// Console cells hold colour numbers, so a new palette entry recolours what is already drawn. The
// test holds the renderer to this by counting palette writes and the exact bytes of each fade
// step.
TEST(Renderer, TheLinuxConsoleFadesThroughItsPaletteAlone) {
    Renderer renderer(ColourDepth::kLinuxConsole);
    VirtualTerminal vt(80, 25);
    std::mt19937 random(77);
    DisplayModel model = BlankModel();
    for (int i = 0; i < kCellBytes; i += 2) {
        // Letters leave no blank on the screen, so every foreground is compared. Attributes below
        // 128 leave blink off.
        model.cells[i] = static_cast<uint8_t>('A' + random() % 26);
        model.cells[i + 1] = static_cast<uint8_t>(random() % 128);
    }
    std::string bytes;
    renderer.Render(model, bytes);
    vt.Replay(bytes);
    ExpectShows(vt, model, {80, 25}, ColourDepth::kLinuxConsole);
    // The sequences that carry an RGB or indexed colour start their parameters with 38 or 48; on
    // the console colours must go by number, with one palette write for each of the sixteen
    // entries in the first frame.
    EXPECT_EQ(bytes.find("38;"), std::string::npos);
    EXPECT_EQ(bytes.find("48;"), std::string::npos);
    EXPECT_EQ(vt.PaletteWrites(), 16);

    // Each fade step lowers every component by one: only the palette entries are written again.
    for (int step = 0; step < 64; ++step) {
        for (DacRegister& dac : model.dac) {
            // Components stop at 0 instead of wrapping to 255. Levels reach at most 63, so
            // everything is black after 63 steps, and the last step changes nothing and must write
            // no bytes.
            for (uint8_t* c : {&dac.red, &dac.green, &dac.blue}) *c = *c > 0 ? *c - 1 : 0;
        }
        const int writesBefore = vt.PaletteWrites();
        bytes.clear();
        renderer.Render(model, bytes);
        vt.Replay(bytes);
        ExpectShows(vt, model, {80, 25}, ColourDepth::kLinuxConsole);
        const int writes = vt.PaletteWrites() - writesBefore;
        EXPECT_LE(writes, 16) << "step " << step;
        // A palette write is ESC ] P, one digit for the entry and six for the colour: 3 + 1 + 6 =
        // 10 bytes. An exact match leaves no room for a cell, a colour change or a cursor move.
        EXPECT_EQ(bytes.size(), static_cast<std::size_t>(writes) * 10) << "step " << step;
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_EQ(vt.ConsoleRgb(7), 0u);

    // The notice of a small terminal comes in the console's own palette, not a faded one.
    renderer.Resize({80, 24});
    VirtualTerminal small(80, 24);
    // The new terminal's palette is set to black first, as the fade would have left it. The grey
    // expected in entry 7 can then come only from the bytes written with the notice.
    for (int i = 0; i < 16; ++i)
        small.Replay("\x1b]P" + std::string(1, "0123456789abcdef"[i]) + "000000");
    bytes.clear();
    renderer.Render(model, bytes);
    small.Replay(bytes);
    EXPECT_EQ(small.ConsoleRgb(7), 0xaaaaaau);
    EXPECT_TRUE(small.Faults().empty());
}

TEST(Renderer, DacLevelsExpandLinearly) {
    // Every 6-bit level and its 8-bit colour, level x 255 / 63 rounded, written out.
    constexpr uint8_t kExpected[64] = {
        0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  45,  49,  53,  57,  61,
        65,  69,  73,  77,  81,  85,  89,  93,  97,  101, 105, 109, 113, 117, 121, 125,
        130, 134, 138, 142, 146, 150, 154, 158, 162, 166, 170, 174, 178, 182, 186, 190,
        194, 198, 202, 206, 210, 215, 219, 223, 227, 231, 235, 239, 243, 247, 251, 255,
    };
    // The table checks the renderer's ExpandDac and the LinearLevel that the other tests rely on.
    // It tells rounding from the shortcut of repeating the top bits, which gives (11 << 2) | (11
    // >> 4) = 44 for level 11 instead of 45.
    for (int level = 0; level < 64; ++level) {
        EXPECT_EQ(ExpandDac(static_cast<uint8_t>(level)), kExpected[level]) << "level " << level;
        EXPECT_EQ(LinearLevel(static_cast<uint8_t>(level)), kExpected[level]) << "level " << level;
    }
}

TEST(Renderer, NearestXtermColours) {
    struct Case {
        uint8_t red, green, blue;
        int index;
    };
    // Cube colours are 16 + 36 r + 6 g + b, with steps at 0, 95, 135, 175, 215 and 255. So 170 is
    // nearest to step 3 and gives 19, and {85, 255, 85} gives 16 + 36 + 30 + 1 = 83. Greys are 8 +
    // 10 n from index 232: 128 is n = 12, thus 244.
    const Case cases[] = {
        {0, 0, 0, 16},        {255, 255, 255, 231}, {255, 0, 0, 196},  {0, 0, 170, 19},
        {128, 128, 128, 244}, {8, 8, 8, 232},       {85, 255, 85, 83},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NearestXterm256(c.red, c.green, c.blue), c.index)
            << int{c.red} << "," << int{c.green} << "," << int{c.blue};
    }
}

// A screen as art looks: runs of one attribute over varied glyphs, in all sixteen colours.
DisplayModel VariedScreen() {
    DisplayModel model = BlankModel();
    std::mt19937 random(7);
    int cell = 0;
    while (cell < kColumns * kRows) {
        const auto attribute = static_cast<uint8_t>(random() % 128);
        const int run = 1 + static_cast<int>(random() % 12);
        for (int k = 0; k < run && cell < kColumns * kRows; ++k, ++cell) {
            // Codes 176 to 223 are the shades, line pieces and blocks of code page 437. None is a
            // blank, so a change of foreground shows in every cell.
            model.cells[cell * 2] = static_cast<uint8_t>(176 + random() % 48);
            model.cells[cell * 2 + 1] = attribute;
        }
    }
    // Hiding the cursor keeps its moves out of the byte count.
    model.cursorStart = 0x20;
    return model;
}

// The bytes of a plain full redraw: a move per row, a complete SGR and the glyph per cell.
std::size_t NaiveRedrawBytes(const DisplayModel& model) {
    std::size_t bytes = 0;
    for (int row = 0; row < kRows; ++row) {
        bytes += ("\x1b[" + std::to_string(row + 1) + ";1H").size();
        for (int column = 0; column < kColumns; ++column) {
            const int offset = (row * kColumns + column) * 2;
            const uint32_t fg =
                ExpectedColour(model, model.cells[offset + 1] & 15, ColourDepth::kTrueColour);
            const uint32_t bg =
                ExpectedColour(model, (model.cells[offset + 1] >> 4) & 7, ColourDepth::kTrueColour);
            std::ostringstream sgr;
            sgr << "\x1b[0;38;2;" << (fg >> 16) << ';' << ((fg >> 8) & 255) << ';' << (fg & 255)
                << ";48;2;" << (bg >> 16) << ';' << ((bg >> 8) & 255) << ';' << (bg & 255) << 'm';
            bytes += sgr.str().size() + cp437::kUtf8Glyphs[model.cells[offset]].length;
        }
    }
    return bytes;
}

TEST(Renderer, AFadeStepWritesFarLessThanAPlainRedraw) {
    Renderer renderer(ColourDepth::kTrueColour);
    DisplayModel model = VariedScreen();
    VirtualTerminal vt(80, 25);
    std::string bytes;
    renderer.Render(model, bytes);
    vt.Replay(bytes);

    // With 24-bit colour a drawn cell keeps the colour it was written with, so one fade step
    // forces cells to be written again across the screen, unlike on the console.
    for (DacRegister& dac : model.dac) {
        dac = {static_cast<uint8_t>(dac.red > 0 ? dac.red - 1 : 0),
               static_cast<uint8_t>(dac.green > 0 ? dac.green - 1 : 0),
               static_cast<uint8_t>(dac.blue > 0 ? dac.blue - 1 : 0)};
    }
    bytes.clear();
    renderer.Render(model, bytes);
    vt.Replay(bytes);
    ExpectShows(vt, model, {80, 25}, ColourDepth::kTrueColour);
    // The bound is half of the plain redraw, not merely less than it.
    EXPECT_LT(bytes.size() * 2, NaiveRedrawBytes(model));
}

// The escape sequences among the bytes that set colours (CSI ... m).
int SgrCount(std::string_view bytes) {
    int count = 0;
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
         at = bytes.find("\x1b[", at + 2)) {
        // A CSI sequence ends at its first byte from 0x40 to 0x7E; digits and semicolons lie
        // below. "ESC [0;1m" followed by "ESC [2;3H" therefore counts one. A sequence cut off by
        // the end of the bytes is not counted.
        std::size_t end = at + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
        if (end < bytes.size() && bytes[end] == 'm') ++count;
    }
    return count;
}

// Two pens on two backgrounds interleaved every two cells, with blanks among them: the worst
// case for painting in row order. A fade step sets each pen once (the blanks of a background
// with it), and the terminal then shows what a full redraw of the same model shows.
TEST(Renderer, AFadeStepSetsEachPenOnceAndShowsWhatAFullRedrawShows) {
    for (const ColourDepth depth : {ColourDepth::kTrueColour, ColourDepth::kXterm256}) {
        SCOPED_TRACE(depth == ColourDepth::kTrueColour ? "24-bit" : "256 colours");
        DisplayModel model = BlankModel();
        model.cursorStart = 0x20;
        // Cells 0 and 1 get 0x1E, 2 and 3 get 0x2C, and so on. Every fifth is a blank, and blanks
        // fall on both backgrounds: cell 4 on 0x1E, cell 14 on 0x2C. Painted in row order the pen
        // would change about a thousand times.
        for (int cell = 0; cell < kColumns * kRows; ++cell) {
            model.cells[cell * 2] = cell % 5 == 4 ? ' ' : static_cast<uint8_t>('A' + cell % 26);
            model.cells[cell * 2 + 1] = (cell / 2) % 2 == 0 ? 0x1E : 0x2C;
        }
        Renderer renderer(depth);
        VirtualTerminal vt(80, 25);
        std::string bytes;
        renderer.Render(model, bytes);
        vt.Replay(bytes);
        // Halving changes the visible colours while the characters and attributes stay, so the
        // second frame is a pure recolouring.
        for (DacRegister& dac : model.dac) {
            dac = {static_cast<uint8_t>(dac.red / 2), static_cast<uint8_t>(dac.green / 2),
                   static_cast<uint8_t>(dac.blue / 2)};
        }
        bytes.clear();
        renderer.Render(model, bytes);
        vt.Replay(bytes);
        ExpectShows(vt, model, {80, 25}, depth);
        EXPECT_LE(SgrCount(bytes), 4) << "two backgrounds, their blanks and one pen on each";

        // A renderer without history has to draw everything. Its screen is the reference for the
        // one built up by two frames.
        Renderer fresh(depth);
        VirtualTerminal full(80, 25);
        std::string redraw;
        fresh.Render(model, redraw);
        full.Replay(redraw);
        int differing = 0;
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                const VtCell& a = vt.At(column, row);
                const VtCell& b = full.At(column, row);
                const bool blank = a.glyph == U' ';
                // The comparison yields 0 or 1, so a cell counts once however many of its parts
                // differ. Looking at one side for the blank is enough, as unequal glyphs already
                // count.
                differing += a.glyph != b.glyph || a.background != b.background ||
                             (!blank && (a.foreground != b.foreground || a.blink != b.blink));
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
}  // namespace corvo::terminal
