// The text console's writing rules, cursor and attribute rules, waits and random source.
#include <gtest/gtest.h>

#include "platform/host.h"
#include "scenario.h"

namespace corvo {
namespace {

using testing::kMs;
using testing::RowText;

class ConsoleTest : public testing::ProgramTest {};

// The cursor and the cells are checked apart because some codes move one without touching the
// other: "abc\b\b" goes from column 4 back to 2 and still shows abc. Only bell, back, carriage
// return and line feed act as controls in these rows; tab, Esc and even a zero byte each fill a
// cell, and that row passes an explicit length so the zero does not cut it short.
TEST_F(ConsoleTest, WriteTextFollowsTheWritingRules) {
    struct Case {
        const char* name;
        uint8_t startColumn, startRow;
        std::string text;
        uint8_t column, row;
        std::string row1;  // the first five cells of the start row afterwards
    };
    const Case cases[] = {
        {"glyph moves right", 1, 1, "ab", 3, 1, "ab   "},
        {"bell changes nothing", 2, 1, "\a", 2, 1, "     "},
        {"back erases nothing", 1, 1, "abc\b\b", 2, 1, "abc  "},
        {"back at column 1 stays", 1, 1, "\b", 1, 1, "     "},
        {"carriage return to column 1", 1, 1, "abc\r", 1, 1, "abc  "},
        {"line feed moves down only", 3, 1, "\n", 3, 2, "     "},
        {"control codes are glyphs", 1, 1, std::string("\x01\x1b\x00\x09", 4), 5, 1,
         std::string("\x01\x1b\x00\x09 ", 5)},
    };
    for (const auto& c : cases) {
        testsupport::ResetProgram();
        MoveCursor(c.startColumn, c.startRow);
        WriteText(c.text);
        EXPECT_EQ(CursorColumn(), c.column) << c.name;
        EXPECT_EQ(CursorRow(), c.row) << c.name;
        EXPECT_EQ(RowText(ConsoleModel(), c.startRow, 1, 5), c.row1) << c.name;
    }
    // A fresh start keeps the bell of the table's second row out of the count.
    testsupport::ResetProgram();
    WriteText('\a');
    EXPECT_EQ(testhost::BellCount(), 1);
}

TEST_F(ConsoleTest, WrapAndScrollAtTheEdges) {
    // The wrap happens as soon as column 80 is filled, not when the next glyph comes.
    MoveCursor(80, 1);
    WriteText('x');
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 2);

    // A glyph at column 80 of row 25 scrolls: row 1 is gone, row 25 is blank in the attribute.
    MoveCursor(1, 1);
    WriteText('T');
    MoveCursor(1, 25);
    WriteText('B');
    // The background changes after B is written, so the attribute of the new bottom row can only
    // come from the current setting: background 1 over foreground 7 gives 0x17.
    SetBackground(1);
    MoveCursor(80, 25);
    WriteText('z');
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 25);
    EXPECT_EQ(RowText(ConsoleModel(), 1, 1, 1), " ");  // the old row 2 (with its x at column 1)
    EXPECT_EQ(RowText(ConsoleModel(), 24, 1, 1), "B");
    // The glyph is stored before the scroll, so it rises to row 24 with the rest of its line.
    EXPECT_EQ(RowText(ConsoleModel(), 24, 80, 80), "z");
    EXPECT_EQ(RowText(ConsoleModel(), 25), std::string(80, ' '));
    EXPECT_EQ(testing::AttributeAt(ConsoleModel(), 40, 25), 0x17);

    // A line feed on row 25 scrolls too.
    MoveCursor(5, 25);
    WriteText('\n');
    EXPECT_EQ(RowText(ConsoleModel(), 23, 1, 1), "B");
}

TEST_F(ConsoleTest, MoveCursorIgnoresPositionsOutsideTheWindow) {
    MoveCursor(10, 5);
    // A position is refused whole, never clamped or half applied: {81, 5} has a valid row, yet the
    // column stays 10 rather than becoming 80.
    for (auto [column, row] : {std::pair{0, 5}, {81, 5}, {10, 0}, {10, 26}, {255, 255}}) {
        MoveCursor(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
        EXPECT_EQ(CursorColumn(), 10) << column << "," << row;
        EXPECT_EQ(CursorRow(), 5) << column << "," << row;
    }
    // The limits are inclusive, so the far corner is still accepted.
    MoveCursor(80, 25);
    EXPECT_EQ(CursorColumn(), 80);
}

// Setting the foreground replaces the low four bits and bit 7, and keeps the background in bits 4
// to 6. Bit 4 of the colour moves to bit 7: 0x1C on 0x17 gives 0x0C + 0x10 + 0x80 = 0x9C, while
// colour 0x02 on 0x97 clears that bit and gives 0x12. Setting the background uses only the low
// three bits of the colour and leaves bit 7 alone, so 9 counts as 1 and 0x87 becomes 0x97.
TEST_F(ConsoleTest, AttributeBitRules) {
    struct Case {
        uint8_t before;
        bool foreground;
        uint8_t colour;
        uint8_t after;
    };
    const Case cases[] = {
        {0x07, true, 0x0F, 0x0F}, {0x17, true, 0x04, 0x14}, {0x97, true, 0x02, 0x12},
        {0x17, true, 0x1C, 0x9C}, {0x07, false, 1, 0x17},   {0x87, false, 9, 0x97},
        {0x7F, false, 0, 0x0F},
    };
    for (const auto& c : cases) {
        ConsoleModel().attribute = c.before;
        if (c.foreground)
            SetForeground(c.colour);
        else
            SetBackground(c.colour);
        // The casts to int in the message matter, as a uint8_t would print as a character.
        EXPECT_EQ(ConsoleModel().attribute, c.after)
            << std::hex << int(c.before) << (c.foreground ? " fg " : " bg ") << int(c.colour);
    }
}

TEST_F(ConsoleTest, ClearScreenUsesTheCurrentAttributeAndHomesTheCursor) {
    ConsoleModel().attribute = 0x1E;
    MoveCursor(40, 12);
    ClearScreen();
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 1);
    for (int i = 0; i < kCellBytes; i += 2) {
        // ASSERT stops at the first wrong cell instead of reporting a failure for each one.
        ASSERT_EQ(ConsoleModel().cells[i], ' ');
        ASSERT_EQ(ConsoleModel().cells[i + 1], 0x1E);
    }
}

TEST_F(ConsoleTest, StartDisplayIsBlankGreyOnBlackWithTheVgaPalette) {
    const DisplayModel start = StartDisplay();
    EXPECT_EQ(start.attribute, 0x07);
    EXPECT_EQ(start.cursorColumn, 1);
    // The inner parentheses keep the commas of the braces from splitting the macro's arguments.
    EXPECT_EQ((start.dac[0]), (DacRegister{0, 0, 0}));
    EXPECT_EQ((start.dac[1]), (DacRegister{0, 0, 42}));
    EXPECT_EQ((start.dac[7]), (DacRegister{42, 42, 42}));
    EXPECT_EQ((start.dac[20]), (DacRegister{42, 21, 0}));  // brown, shown for colour 6
    EXPECT_EQ((start.dac[56]), (DacRegister{21, 21, 21}));
    EXPECT_EQ((start.dac[63]), (DacRegister{63, 63, 63}));
    // Colours reach the palette through this map, so colour 6 is looked up in register 20 and
    // colour 8 in register 56, not in registers 6 and 8.
    EXPECT_EQ(kAttributeMap[6], 20);
    EXPECT_EQ(kAttributeMap[8], 56);
}

// Each call first steps the seed, seed * 134775813 + 1 modulo 2^32, and then scales the new seed
// by the limit and keeps the high 32 bits. From seed 1 the next is 134775814, and 134775814 * 100
// / 2^32 is 3.14, hence 3. The product needs 64 bits.
TEST_F(ConsoleTest, RandomFollowsTheLinearCongruence) {
    SetRandomSeed(0);
    EXPECT_EQ(RandomBelow(100), 0);  // seed 1: 1 * 100 / 2^32
    EXPECT_EQ(RandomSeed(), 1u);
    EXPECT_EQ(RandomBelow(100), 3);  // seed 134775814
    EXPECT_EQ(RandomSeed(), 134775814u);
    SetRandomSeed(0xFFFFFFFFu);
    EXPECT_EQ(RandomBelow(65535), static_cast<uint16_t>((uint64_t{0xF7F77BFCu} * 65535) >> 32));
    EXPECT_EQ(RandomSeed(), 0xF7F77BFCu);  // 0xFFFFFFFF * 134775813 + 1 mod 2^32

    // The seed from the time of day: (second * 256 + hundredths) * 65536 + hour * 256 + minute.
    SeedRandom();
    // The clock is read a second time here, so the comparison relies on both reads giving the same
    // time. Each part fills one byte of the seed: 12:34:56.78 would give 0x384E0C22.
    const host::TimeOfDay t = host::LocalTimeOfDay();
    EXPECT_EQ(RandomSeed(),
              (uint32_t(t.second) * 256 + t.hundredths) * 65536u + t.hour * 256u + t.minute);
}

TEST_F(ConsoleTest, WaitsPresentFirstAndDoNotDrift) {
    // A wait of zero returns without presenting a frame or moving the clock.
    WaitMs(0);
    EXPECT_EQ(testhost::NowNs(), 0u);
    EXPECT_EQ(testhost::PresentCount(), 0);
    for (int i = 0; i < 1000; ++i) WaitMs(15);
    EXPECT_EQ(testhost::NowNs(), 15000 * kMs);
    EXPECT_EQ(testhost::PresentCount(), 1000);
}

// On a host whose every sleep ends 5 ms late, each wait counts from the previous deadline: the
// lateness does not add up, and 1,000 waits of 15 ms end 15 s and one oversleep later.
TEST_F(ConsoleTest, WaitsOnAHostThatOversleepsDoNotAddItsLateness) {
    testhost::SetOversleepNs(5 * kMs);
    for (int i = 0; i < 1000; ++i) WaitMs(15);
    EXPECT_GE(testhost::NowNs(), 15000 * kMs);
    // The first wait ends at 20 ms instead of 15, but the second still aims at 30 and so sleeps
    // only 10. Counting from each late wake-up would take 20 ms a wait, 20 s in all.
    EXPECT_LE(testhost::NowNs(), 15000 * kMs + 5 * kMs);
}

TEST_F(ConsoleTest, VerticalRetraceReturnsAtTheNextFrameStart) {
    WaitVerticalRetrace();
    EXPECT_EQ(testhost::NowNs(), 14'285'715u);  // 1/70 s, rounded up to the nanosecond
    // Frame starts are computed from the frame number. Adding the rounded 14,285,715 ns seventy
    // times would end 50 ns past the full second.
    for (int i = 1; i < 70; ++i) WaitVerticalRetrace();
    EXPECT_EQ(testhost::NowNs(), 1'000'000'000u);
}

TEST_F(ConsoleTest, KeysQueueInOrderAndExtendedKeysComeAsTwoCodes) {
    EXPECT_FALSE(KeyWaiting());
    testhost::TypeKeys(testing::Key(0, 72) + "a");
    EXPECT_TRUE(KeyWaiting());
    // A code of 0 announces an extended key, so the caller must read once more to get its scan
    // code.
    EXPECT_EQ(ReadKeyCode(), 0);
    EXPECT_TRUE(KeyWaiting());  // the pending scan code
    EXPECT_EQ(ReadKeyCode(), 72);
    EXPECT_EQ(ReadKeyCode(), 'a');
    EXPECT_FALSE(KeyWaiting());
}

TEST_F(ConsoleTest, CtrlBreakEndsTheProgramOnlyWhileTheCheckIsOn) {
    // While the check is off, code 3 is an ordinary key and the write after it goes through.
    SetCtrlBreakCheck(false);
    testhost::TypeKeys(testing::Key(3));
    EXPECT_EQ(ReadKeyCode(), 3);
    WriteText('x');

    SetCtrlBreakCheck(true);
    testhost::SetStandardOutputIsDisplay(false);
    testhost::TypeKeys(testing::Key(3) + "abc");
    // The write itself notices the waiting Ctrl-Break; no key has to be read. The program ends
    // with code 255, and the redirection above lets the "^C" line be checked apart from the
    // display.
    EXPECT_EQ(testhost::RunToEnd([] { WriteText('y'); }), 255);
    EXPECT_EQ(testhost::RedirectedOutput(), "^C\r\n");
    EXPECT_FALSE(KeyWaiting());  // the keyboard buffer was emptied
}

TEST_F(ConsoleTest, StandardOutputGoesToTheDisplayOrTheRedirectedStream) {
    MoveCursor(1, 3);
    WriteStandardOutput("a.\r\n");
    EXPECT_EQ(RowText(ConsoleModel(), 3, 1, 2), "a.");
    EXPECT_EQ(CursorRow(), 4);
    testhost::SetStandardOutputIsDisplay(false);
    WriteStandardOutput("b.\r\n");
    EXPECT_EQ(testhost::RedirectedOutput(), "b.\r\n");
    // Row 4 is where the cursor stood, so blanks there show that redirected text leaves the
    // display alone.
    EXPECT_EQ(RowText(ConsoleModel(), 4, 1, 2), "  ");
}

}  // namespace
}  // namespace corvo
