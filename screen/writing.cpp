// WriteText's rules for one character on a display model, apart from the console: the reader of
// answer files plays answers back through the same rules on a model of its own.
#include "screen/writing.h"

namespace corvo {
namespace {

void ScrollUp(DisplayModel& display) {
    auto& cells = display.cells;
    for (int i = 0; i < kCellBytes - kColumns * 2; ++i) cells[i] = cells[i + kColumns * 2];
    for (int i = kCellBytes - kColumns * 2; i < kCellBytes; i += 2) {
        cells[i] = ' ';
        cells[i + 1] = display.attribute;
    }
}

void LineDown(DisplayModel& display) {
    if (display.cursorRow < kRows) {
        ++display.cursorRow;
    } else {
        ScrollUp(display);
    }
}

void PutGlyph(DisplayModel& display, uint8_t character) {
    const int offset = CellOffset(display.cursorColumn, display.cursorRow);
    display.cells[offset] = character;
    display.cells[offset + 1] = display.attribute;
    if (display.cursorColumn < kColumns) {
        ++display.cursorColumn;
    } else {
        display.cursorColumn = 1;
        LineDown(display);
    }
}

}  // namespace

bool WriteCharacter(DisplayModel& display, uint8_t character) {
    switch (character) {
        case 7:
            return true;
        case 8:
            if (display.cursorColumn > 1) --display.cursorColumn;
            break;
        case 10:
            LineDown(display);
            break;
        case 13:
            display.cursorColumn = 1;
            break;
        default:
            PutGlyph(display, character);
            break;
    }
    return false;
}

}  // namespace corvo
