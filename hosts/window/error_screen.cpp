// The error stop's message printed on the DOS session's screen, as teletype output.
#include "hosts/window/error_screen.h"

#include <algorithm>
#include <cstdint>

namespace corvo::window {
namespace {

constexpr uint8_t kMessageAttribute = 0x07;
constexpr int kRowBytes = kColumns * 2;

// Moves every row up one and blanks the bottom row.
void ScrollUp(DisplayModel& display) {
    std::copy(display.cells.begin() + kRowBytes, display.cells.end(), display.cells.begin());
    for (int i = kCellBytes - kRowBytes; i < kCellBytes; i += 2) {
        display.cells[i] = ' ';
        display.cells[i + 1] = kMessageAttribute;
    }
}

}  // namespace

DisplayModel ErrorScreen(const DisplayModel& found, std::string_view message) {
    DisplayModel display = found;
    // 0-based while writing; the model counts from 1.
    int row = found.cursorRow - 1;
    int column = found.cursorColumn - 1;
    auto lineFeed = [&] {
        if (row == kRows - 1) {
            ScrollUp(display);
        } else {
            ++row;
        }
    };
    for (const char c : message) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lineFeed();
        } else {
            if (column == kColumns) {
                column = 0;
                lineFeed();
            }
            const int cell = (row * kColumns + column) * 2;
            display.cells[cell] = static_cast<uint8_t>(c);
            display.cells[cell + 1] = kMessageAttribute;
            ++column;
        }
    }
    display.cursorRow = static_cast<uint8_t>(row + 1);
    display.cursorColumn = static_cast<uint8_t>(std::min(column, kColumns - 1) + 1);
    display.cursorStart = 6;
    display.cursorEnd = 7;
    display.attribute = kMessageAttribute;
    return display;
}

}  // namespace corvo::window
