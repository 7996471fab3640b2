// The independent price of a frame. Every order tried is priced by painting it greedily: before
// each cell, the cheapest of the cursor moves that reach it (CUP, CUF, CUB, CHA, CUD, CUU, VPA,
// CR and LF, or writing again the cells in between when they already show in the pen) and the
// shortest SGR from the pen to the cell's colours (changes alone, or a reset first).
#include "bench/fewest_paint.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <tuple>

namespace corvo::bench {
namespace {

using terminal::testing::VirtualTerminal;
using terminal::testing::VtCell;

constexpr int kColumns = 80;
constexpr int kRows = 25;

std::size_t Digits(int value) { return std::to_string(value).size(); }

// ESC [ n X, with n left out when it is 1.
std::size_t CsiCount(int n) { return 3 + (n == 1 ? 0 : Digits(n)); }

std::size_t GlyphBytes(char32_t glyph) {
    return glyph < 0x80 ? 1 : glyph < 0x800 ? 2 : glyph < 0x10000 ? 3 : 4;
}

bool Blank(const VtCell& cell) { return cell.glyph == U' ' || cell.glyph == U'\u00A0'; }

// Two cells look the same: glyph and background, and for a visible glyph foreground and blink.
bool LooksSame(const VtCell& a, const VtCell& b) {
    if (a.glyph != b.glyph || a.background != b.background) return false;
    return Blank(a) || (a.foreground == b.foreground && a.blink == b.blink);
}

// The cell shows as it should when written with the pen.
bool PenShows(const VtCell& pen, const VtCell& cell) {
    return pen.background == cell.background &&
           (Blank(cell) || (pen.foreground == cell.foreground && pen.blink == cell.blink));
}

std::size_t ColourBytes(uint32_t colour) {
    if ((colour & VtCell::kIndexed) != 0) return 5 + Digits(static_cast<int>(colour & 0xFF));
    return 5 + Digits(static_cast<int>(colour >> 16 & 0xFF)) + 1 +
           Digits(static_cast<int>(colour >> 8 & 0xFF)) + 1 +
           Digits(static_cast<int>(colour & 0xFF));  // 38;2;r;g;b
}

// The shortest SGR that lets the pen write the cell; 0 when it already can. The pen becomes the
// one the SGR leaves.
std::size_t SgrBytes(VtCell& pen, const VtCell& cell) {
    if (PenShows(pen, cell)) return 0;
    const bool blank = Blank(cell);
    // Changes alone.
    std::size_t changes = 0;
    int parameters = 0;
    if (!blank && pen.foreground != cell.foreground) {
        changes += ColourBytes(cell.foreground);
        ++parameters;
    }
    if (pen.background != cell.background) {
        changes += ColourBytes(cell.background);
        ++parameters;
    }
    if (!blank && pen.blink != cell.blink) {
        changes += cell.blink ? 1 : 2;
        ++parameters;
    }
    changes += 3 + static_cast<std::size_t>(parameters - 1);
    // A reset, then what differs from the terminal's defaults.
    std::size_t reset = 1;
    int resetParameters = 1;
    if (!blank && cell.foreground != VtCell::kDefault) {
        reset += ColourBytes(cell.foreground);
        ++resetParameters;
    }
    if (cell.background != VtCell::kDefault) {
        reset += ColourBytes(cell.background);
        ++resetParameters;
    }
    if (!blank && cell.blink) {
        reset += 1;
        ++resetParameters;
    }
    reset += 3 + static_cast<std::size_t>(resetParameters - 1);
    VtCell next = reset < changes ? VtCell{} : pen;
    if (!blank) {
        next.foreground = cell.foreground;
        next.blink = cell.blink;
    }
    next.background = cell.background;
    pen = next;
    return std::min(changes, reset);
}

// The shortest horizontal move within a row, from a known column.
std::size_t HorizontalBytes(int from, int to) {
    if (from == to) return 0;
    std::size_t best = CsiCount(to + 1);  // CHA
    if (to > from) best = std::min(best, CsiCount(to - from));
    if (to < from) best = std::min(best, CsiCount(from - to));
    best = std::min(best, 1 + (to == 0 ? 0 : CsiCount(to)));  // CR, then CUF
    return best;
}

std::size_t CupBytes(int column, int row) {
    if (column == 0 && row == 0) return 3;
    if (column == 0) return 3 + Digits(row + 1);
    return 4 + Digits(row + 1) + Digits(column + 1);
}

class Painter {
  public:
    Painter(const ScreenState& before) : shown_(before.cells), pen_(before.pen) {
        column_ = before.column;
        row_ = before.row;
    }

    std::size_t bytes = 0;

    void Paint(int index, const VtCell& cell) {
        const int column = index % kColumns;
        const int row = index / kColumns;
        bytes += MoveBytes(column, row);
        bytes += SgrBytes(pen_, cell);
        bytes += GlyphBytes(cell.glyph);
        shown_[index] = cell;
        // After the last column the terminal may hold the cursor in its wrap state.
        column_ = column + 1 < kColumns ? column + 1 : -1;
        row_ = row;
    }

    void MoveTo(int column, int row) {
        bytes += MoveBytes(column, row);
        column_ = column;
        row_ = row;
    }

  private:
    std::size_t MoveBytes(int column, int row) {
        if (column_ < 0) return CupBytes(column, row);
        if (row == row_) {
            std::size_t best = HorizontalBytes(column_, column);
            if (column > column_ && column - column_ <= 8) {
                std::size_t again = 0;
                bool fits = true;
                for (int c = column_; fits && c < column; ++c) {
                    const VtCell& there = shown_[row * kColumns + c];
                    fits = PenShows(pen_, there);
                    again += GlyphBytes(there.glyph);
                }
                if (fits) best = std::min(best, again);
            }
            return best;
        }
        std::size_t vertical = CsiCount(row + 1);  // VPA
        if (row > row_) {
            vertical = std::min(vertical, CsiCount(row - row_));
            vertical = std::min(vertical, static_cast<std::size_t>(row - row_));  // LF
        } else {
            vertical = std::min(vertical, CsiCount(row_ - row));
        }
        return std::min(CupBytes(column, row), vertical + HorizontalBytes(column_, column));
    }

    std::vector<VtCell> shown_;
    VtCell pen_;
    int column_ = -1;
    int row_ = -1;
};

}  // namespace

ScreenState StateOf(const VirtualTerminal& vt) {
    ScreenState state;
    state.cells.reserve(kColumns * kRows);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) state.cells.push_back(vt.At(column, row));
    }
    state.pen = vt.Pen();
    state.column = vt.CursorColumn() < kColumns ? vt.CursorColumn() : -1;
    state.row = vt.CursorRow();
    state.cursorVisible = vt.CursorVisible();
    return state;
}

std::size_t FewestPaintBytes(const ScreenState& before, const ScreenState& after) {
    std::vector<int> changed;
    for (int index = 0; index < kColumns * kRows; ++index) {
        if (!LooksSame(before.cells[index], after.cells[index])) changed.push_back(index);
    }
    // The groups of cells one pen can write: by background, the blanks apart from each
    // foreground; each kept in row order.
    struct Group {
        uint32_t background;
        bool blank;
        uint32_t foreground;
        bool blink;
        std::vector<int> cells;
    };
    std::vector<Group> groups;
    for (const int index : changed) {
        const VtCell& cell = after.cells[index];
        const bool blank = Blank(cell);
        auto found = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
            return g.background == cell.background && g.blank == blank &&
                   (blank || (g.foreground == cell.foreground && g.blink == cell.blink));
        });
        if (found == groups.end()) {
            groups.push_back({cell.background, blank, cell.foreground, cell.blink, {}});
            found = groups.end() - 1;
        }
        found->cells.push_back(index);
    }

    const auto price = [&](const std::vector<int>& order) {
        Painter painter(before);
        if (!order.empty() && before.cursorVisible) painter.bytes += 6;  // ESC [ ? 2 5 l
        for (const int index : order) painter.Paint(index, after.cells[index]);
        if (after.cursorVisible) {
            painter.MoveTo(after.column, after.row);
            if (!before.cursorVisible || !order.empty()) painter.bytes += 6;  // ESC [ ? 2 5 h
        }
        return painter.bytes;
    };
    const auto grouped = [&](const std::vector<std::size_t>& groupOrder) {
        std::vector<int> order;
        for (const std::size_t g : groupOrder) {
            order.insert(order.end(), groups[g].cells.begin(), groups[g].cells.end());
        }
        return price(order);
    };

    std::size_t best = price(changed);  // row order
    std::vector<std::size_t> groupOrder(groups.size());
    std::iota(groupOrder.begin(), groupOrder.end(), std::size_t{0});
    if (groups.size() <= 6) {
        // Every order of the groups.
        do {
            best = std::min(best, grouped(groupOrder));
        } while (std::next_permutation(groupOrder.begin(), groupOrder.end()));
    } else {
        best = std::min(best, grouped(groupOrder));  // as each first appears
        std::sort(groupOrder.begin(), groupOrder.end(), [&](std::size_t a, std::size_t b) {
            return groups[a].cells.size() > groups[b].cells.size();
        });
        best = std::min(best, grouped(groupOrder));  // the largest first
        std::sort(groupOrder.begin(), groupOrder.end(), [&](std::size_t a, std::size_t b) {
            return std::tie(groups[a].background, groups[a].blank, groups[a].foreground) <
                   std::tie(groups[b].background, groups[b].blank, groups[b].foreground);
        });
        best = std::min(best, grouped(groupOrder));  // backgrounds together, blanks first
    }
    return best;
}

}  // namespace corvo::bench
