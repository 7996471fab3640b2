// An independent price of a frame: the fewest bytes found that bring an 80 x 25 terminal from
// one screen to the next, searching paint orders and pricing every cursor move and colour
// change by its shortest form. The terminal bytes benchmark sets the renderer against it.
#pragma once

#include <cstddef>
#include <vector>

#include "tests/terminal/virtual_terminal.h"

namespace corvo::bench {

// What the terminal shows: its cells, its pen and cursor, and whether the cursor is visible.
struct ScreenState {
    std::vector<terminal::testing::VtCell> cells;  // 80 x 25, row by row
    terminal::testing::VtCell pen;
    int column = 0;
    int row = 0;
    bool cursorVisible = false;
};

ScreenState StateOf(const terminal::testing::VirtualTerminal& vt);

// The fewest bytes found that make the terminal show `after` where it shows `before`: the cells
// that look different painted (a blank's foreground and blink never show), the cursor hidden
// while they are and put where `after` has it.
std::size_t FewestPaintBytes(const ScreenState& before, const ScreenState& after);

}  // namespace corvo::bench
