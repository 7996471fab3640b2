// The error stop's screen in the window: the message at the found cursor, the screen
// scrolled when the prompt is at the bottom, a long message wrapped, the rest of the found screen
// and its palette kept.
#include "hosts/window/error_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace corvo::window {
namespace {

constexpr char kMessage[] = "Runtime error 021 at 0000:1234.\r\n";

// A found screen as the DOS session leaves it: the rows above the cursor name themselves
// ("row 1", "row 2", ...) in attribute 1Eh, the cursor's row and those below are blank.
DisplayModel NumberedRows(int cursorRow) {
    DisplayModel display = StartDisplay();
    for (int row = 0; row < cursorRow - 1; ++row) {
        const std::string name = "row " + std::to_string(row + 1);
        for (std::size_t i = 0; i < name.size(); ++i) {
            display.cells[(row * kColumns + static_cast<int>(i)) * 2] =
                static_cast<uint8_t>(name[i]);
            display.cells[(row * kColumns + static_cast<int>(i)) * 2 + 1] = 0x1E;
        }
    }
    display.cursorRow = static_cast<uint8_t>(cursorRow);
    display.cursorColumn = 1;
    display.dac[1] = {1, 2, 3};
    return display;
}

// The characters of a row (1-based), trailing blanks cut.
std::string RowText(const DisplayModel& display, int row) {
    std::string text;
    for (int column = 0; column < kColumns; ++column) {
        text += static_cast<char>(display.cells[((row - 1) * kColumns + column) * 2]);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(ErrorScreenTest, TheMessageStandsBelowThePromptAndTheRestIsKept) {
    struct Case {
        int cursorRow;
        std::string message;
        // Rows of the result: {row, text}; the cursor's row after the message.
        std::vector<std::pair<int, std::string>> rows;
        int cursorRowAfter;
        int cursorColumnAfter;
    };
    const std::string longMessage = std::string(85, 'x');
    const Case cases[] = {
        {11, kMessage, {{10, "row 10"}, {11, "Runtime error 021 at 0000:1234."}, {12, ""}}, 12, 1},
        // On the bottom row the message's LF scrolls the screen up one row.
        {25,
         kMessage,
         {{1, "row 2"}, {23, "row 24"}, {24, "Runtime error 021 at 0000:1234."}, {25, ""}},
         25,
         1},
        {3, longMessage, {{2, "row 2"}, {3, std::string(80, 'x')}, {4, "xxxxx"}}, 4, 6},
    };
    for (const Case& c : cases) {
        const DisplayModel found = NumberedRows(c.cursorRow);
        const DisplayModel shown = ErrorScreen(found, c.message);
        for (const auto& [row, text] : c.rows) {
            EXPECT_EQ(RowText(shown, row), text) << "cursor row " << c.cursorRow << ", row " << row;
        }
        EXPECT_EQ(shown.cursorRow, c.cursorRowAfter) << "cursor row " << c.cursorRow;
        EXPECT_EQ(shown.cursorColumn, c.cursorColumnAfter) << "cursor row " << c.cursorRow;
        EXPECT_EQ(shown.dac, found.dac) << "cursor row " << c.cursorRow;
    }
}

TEST(ErrorScreenTest, TheMessageIsLightGreyOnBlackWithTheUsualCursor) {
    DisplayModel found = NumberedRows(11);
    found.cursorStart = 0x20;  // hidden
    const DisplayModel shown = ErrorScreen(found, kMessage);
    for (int column = 0; column < 31; ++column) {
        EXPECT_EQ(shown.cells[(10 * kColumns + column) * 2 + 1], 0x07) << "column " << column;
    }
    EXPECT_EQ(shown.cells[(9 * kColumns) * 2 + 1], 0x1E);  // the row above as it was
    EXPECT_EQ(shown.cursorStart, 6);
    EXPECT_EQ(shown.cursorEnd, 7);
}

}  // namespace
}  // namespace corvo::window
