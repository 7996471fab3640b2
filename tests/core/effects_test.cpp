// The Bresenham blank line, the radar wipe and the typewriter.
#include "screen/effects.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "scenario.h"

namespace corvo {
namespace {

using testing::kMs;
using Cell = std::pair<int, int>;

// Fills the screen with a marker and returns the cells BlankLine blanked, in screen order.
std::vector<Cell> BlankedBy(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    for (int i = 0; i < kCellBytes; i += 2) ConsoleModel().cells[i] = '#';
    BlankLine(x1, y1, x2, y2);
    std::vector<Cell> cells;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x)
            if (ConsoleModel().cells[y * 160 + x * 2] == ' ') cells.push_back({x, y});
    return cells;
}

class EffectsTest : public testing::ProgramTest {};

TEST_F(EffectsTest, BlankLineFromTheCentre) {
    struct Case {
        int16_t x2, y2;
        std::size_t cells;
        std::vector<Cell> mustHold;
        std::vector<Cell> mustNotHold;
    };
    const Case cases[] = {
        {0,
         0,
         40,
         {{39, 12}, {38, 12}, {37, 11}, {36, 11}, {35, 11}, {34, 10}, {1, 0}, {0, 0}},
         {{38, 11}}},
        {15, 0, 25, {{39, 12}, {38, 11}, {37, 11}, {36, 10}, {16, 0}, {15, 0}}, {{38, 12}}},
        {51, 0, 13, {{40, 11}, {41, 10}, {45, 6}, {51, 0}}, {{40, 12}}},
        {79, 12, 41, {{39, 12}, {60, 12}, {79, 12}}, {{39, 11}}},
        {39, 0, 13, {{39, 12}, {39, 6}, {39, 0}}, {{40, 6}}},
    };
    for (const auto& c : cases) {
        const auto cells = BlankedBy(39, 12, c.x2, c.y2);
        const std::set<Cell> blanked(cells.begin(), cells.end());
        EXPECT_EQ(cells.size(), c.cells) << "to " << c.x2 << "," << c.y2;
        for (const auto& cell : c.mustHold)
            EXPECT_TRUE(blanked.count(cell))
                << "to " << c.x2 << "," << c.y2 << " misses " << cell.first << "," << cell.second;
        for (const auto& cell : c.mustNotHold)
            EXPECT_FALSE(blanked.count(cell))
                << "to " << c.x2 << "," << c.y2 << " has " << cell.first << "," << cell.second;
    }
    EXPECT_EQ(BlankedBy(5, 5, 5, 5).size(), 1u);  // a line of one cell stays inside the screen
}

TEST_F(EffectsTest, RadarWipeBlanksEveryCharacterAndKeepsTheAttributes) {
    for (int i = 0; i < kCellBytes; i += 2) {
        ConsoleModel().cells[i] = static_cast<uint8_t>('A' + i % 26);
        ConsoleModel().cells[i + 1] = static_cast<uint8_t>(i % 251);
    }
    const ScreenImage before = ConsoleModel().cells;
    std::vector<int> blankAtPresent;
    testhost::OnPresent([&](const DisplayModel& d, uint64_t) {
        int blanks = 0;
        for (int i = 0; i < kCellBytes; i += 2) blanks += d.cells[i] == ' ';
        blankAtPresent.push_back(blanks);
    });
    RadarWipe();
    for (int i = 0; i < kCellBytes; i += 2) {
        ASSERT_EQ(ConsoleModel().cells[i], ' ') << "cell " << i / 2;
        ASSERT_EQ(ConsoleModel().cells[i + 1], before[i + 1]) << "cell " << i / 2;
    }
    // One line per retrace: 210 frames, the beam growing between them.
    ASSERT_EQ(blankAtPresent.size(), 210u);
    EXPECT_EQ(blankAtPresent[0], 0);
    EXPECT_LT(blankAtPresent[100], 2000);
    EXPECT_EQ(testhost::NowNs(), (210 * 1'000'000'000ull + 69) / 70);
    EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(EffectsTest, TypeOutStopsBeforeTheBar) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"ab|cdef|", "ab"},
        {"|x|y", "|x"},  // the first character is printed even when it is a bar
        {"Whats up?|", "Whats up?"},
        {"no bar", "no bar"},  // a text without a bar stops at its end
        {"a|", "a"},
    };
    for (const auto& c : cases) {
        testsupport::ResetProgram();
        MoveCursor(13, 6);
        TypeOut(MakeShortText(c.text));
        EXPECT_EQ(
            testing::RowText(ConsoleModel(), 6, 13, 12 + static_cast<int>(c.shown.size()) + 1),
            c.shown + " ")
            << c.text;
        EXPECT_EQ(CursorColumn(), 13 + c.shown.size()) << c.text;
    }
    testsupport::ResetProgram();
    TypeOut(MakeShortText(""));
    EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(EffectsTest, TypeOutPausesThirtyToOneHundredTwentyNineMsAfterEachCharacter) {
    // When each column first shows on screen: the time a character was typed.
    std::map<int, uint64_t> firstShown;
    testhost::OnPresent(
        [&](const DisplayModel& d, uint64_t now) { firstShown.emplace(d.cursorColumn, now); });
    MoveCursor(1, 1);
    const std::string text(70, 'x');
    TypeOut(MakeShortText(text + "|"));
    const uint64_t end = testhost::NowNs();
    ASSERT_EQ(firstShown.size(), 70u);
    uint64_t previous = firstShown.begin()->second;
    EXPECT_EQ(previous, 0u);  // the first character shows at once
    for (auto it = std::next(firstShown.begin()); it != firstShown.end(); ++it) {
        const uint64_t pause = it->second - previous;
        EXPECT_GE(pause, 30 * kMs) << "column " << it->first;
        EXPECT_LE(pause, 129 * kMs) << "column " << it->first;
        previous = it->second;
    }
    // The pause after the last character also runs before TypeOut returns.
    EXPECT_GE(end - previous, 30 * kMs);
    // Random pauses cover the range: the mean sits near 79.5 ms.
    EXPECT_NEAR(static_cast<double>(end) / 70 / kMs, 79.5, 12.0);
}

}  // namespace
}  // namespace corvo
