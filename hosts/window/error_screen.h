// The screen the window shows when the program stops with an error and no terminal is there to
// read the message (started from a desktop menu): the DOS session it was started from, with the
// message printed at its cursor (below the command that started the program) as the PC's
// teletype output puts text on the screen.
#pragma once

#include <string_view>

#include "platform/display.h"

namespace corvo::window {

// The found display with the message written from its cursor on, in light grey on black: CR
// goes to the row's start, LF to the next row, a character past column 80 wraps, and a row past
// the bottom scrolls the screen up one row. The cursor ends where the message does, in its usual
// two-line shape.
DisplayModel ErrorScreen(const DisplayModel& found, std::string_view message);

}  // namespace corvo::window
