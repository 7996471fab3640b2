// WriteText's rules for one character on any display model: 8 steps left and erases nothing, 13
// goes to column 1, 10 one row down, 7 is the bell, every other code puts its glyph in the current
// attribute and moves right, wrapping at the end of a row and scrolling at the bottom.
#pragma once

#include <cstdint>

#include "platform/display.h"

namespace corvo {

// Applies the character to the model; returns true for the bell, which changes nothing and which
// the caller sounds.
bool WriteCharacter(DisplayModel& display, uint8_t character);

}  // namespace corvo
