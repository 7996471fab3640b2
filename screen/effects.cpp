// BlankLine is a Bresenham line whose minor coordinate steps when the error term is 0 or more;
// RadarWipe draws 210 of them from the centre, one per retrace; TypeOut prints up to the bar.
#include "screen/effects.h"

namespace corvo {

void BlankLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // The arithmetic in int; a cell's coordinates always fit the console's int16_t.
    auto blank = [](int x, int y) {
        PutCellChar(static_cast<int16_t>(x), static_cast<int16_t>(y), ' ');
    };
    const int sx = x1 < x2 ? 1 : -1;
    const int dx = x1 < x2 ? x2 - x1 : x1 - x2;
    const int sy = y1 < y2 ? 1 : -1;
    const int dy = y1 < y2 ? y2 - y1 : y1 - y2;
    int x = x1;
    int y = y1;
    blank(x, y);
    if (dx == 0 && dy == 0) return;  // a single cell: the line is its start
    if (dx > dy) {
        int d = 2 * dy - dx;
        do {
            if (d >= 0) {
                y += sy;
                d += 2 * (dy - dx);
            } else {
                d += 2 * dy;
            }
            x += sx;
            blank(x, y);
        } while (x != x2);
    } else {
        int d = 2 * dx - dy;
        do {
            if (d >= 0) {
                x += sx;
                d += 2 * (dx - dy);
            } else {
                d += 2 * dx;
            }
            y += sy;
            blank(x, y);
        } while (y != y2);
    }
}

void RadarWipe() {
    constexpr int16_t right = kColumns - 1;
    constexpr int16_t bottom = kRows - 1;
    constexpr int16_t cx = right / 2;
    constexpr int16_t cy = bottom / 2;
    auto line = [](int16_t x, int16_t y) {
        WaitVerticalRetrace();
        BlankLine(cx, cy, x, y);
    };
    for (int16_t x = 0; x <= right; ++x) line(x, 0);
    for (int16_t y = 0; y <= bottom; ++y) line(right, y);
    for (int16_t x = right; x >= 0; --x) line(x, bottom);
    for (int16_t y = bottom; y >= 0; --y) line(0, y);
}

void TypeOut(const ShortText& text) {
    ShortText copy = text;
    SeedRandom();
    if (copy.length == 0) return;  // nothing to print, and nothing past the text is read
    int i = 0;
    // Prints character i+1 while one is left; stops before the first bar after the first
    // character, or at the end of a text that has no bar.
    do {
        ++i;
        WriteText(static_cast<uint8_t>(copy.chars[i - 1]));
        // One sleep for the random pause and the fixed one together: the same deadline as two
        // in turn, and one wake instead of two.
        WaitMs(static_cast<uint16_t>(RandomBelow(kTypeRandomMs) + kTypeFixedMs));
    } while (i < copy.length && copy.chars[i] != kTypeEndMark);
}

}  // namespace corvo
