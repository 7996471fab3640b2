// The renderer: resolves every cell through the attribute map and the DAC as they stand, compares
// it with the frame drawn last, and writes the differences with as few escape bytes as it can.
#include "hosts/terminal/renderer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>
#include <tuple>

#include "hosts/terminal/word_wrap.h"
#include "hosts/text/cp437.h"

namespace corvo::terminal {
namespace {

// Cells this close behind the next changed cell are written again rather than skipped with a
// cursor move, when they need no colour change: a glyph is shorter than a move.
constexpr int kMaxRewrittenGap = 3;

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

void AppendNumber(int value, std::string& out) {
    std::array<char, std::numeric_limits<int>::digits10 + 2> digits{};  // room for every int
    const std::to_chars_result written = std::to_chars(digits.begin(), digits.end(), value);
    out.append(digits.data(), written.ptr);
}

int CubeIndex(int level) {
    if (level < 48) return 0;
    if (level < 115) return 1;
    return std::min(5, (level - 35) / 40);
}

int Square(int value) { return value * value; }

void AppendHexByte(uint32_t value, std::string& out) {
    constexpr char kHex[] = "0123456789abcdef";
    out.push_back(kHex[(value >> 4) & 0xF]);
    out.push_back(kHex[value & 0xF]);
}

}  // namespace

uint8_t NearestXterm256(uint8_t red, uint8_t green, uint8_t blue) {
    const int r = CubeIndex(red);
    const int g = CubeIndex(green);
    const int b = CubeIndex(blue);
    const int cubeDistance = Square(kCubeLevels[r] - red) + Square(kCubeLevels[g] - green) +
                             Square(kCubeLevels[b] - blue);
    const int average = (red + green + blue) / 3;
    const int grey = std::clamp((average - 3) / 10, 0, 23);
    const int greyLevel = 8 + 10 * grey;
    const int greyDistance =
        Square(greyLevel - red) + Square(greyLevel - green) + Square(greyLevel - blue);
    if (greyDistance < cubeDistance) return static_cast<uint8_t>(232 + grey);
    return static_cast<uint8_t>(16 + 36 * r + 6 * g + b);
}

void Renderer::Resize(TerminalSize size) {
    size_ = size;
    Invalidate();
}

void Renderer::Invalidate() {
    full_ = true;
    noticeShown_ = false;
    pen_.known = false;
    atColumn_ = -1;
    atRow_ = -1;
    cursorShownKnown_ = false;
    cursorShape_ = -1;
    consolePaletteKnown_ = false;
}

std::array<std::string, 3> Renderer::SmallTerminalNotice(TerminalSize size, Leaving leaving) {
    std::string problem = "Corvo needs a terminal of 80 x 25; this one is ";
    AppendNumber(size.columns, problem);
    problem += " x ";
    AppendNumber(size.rows, problem);
    problem += '.';
    const std::string leave =
        std::string("or press ") + kLeaveKey +
        (leaving == Leaving::kKeepsTyped ? " to leave (what you typed is kept)."
                                         : " to leave the replay.");
    return {problem, "Make the window at least 80 x 25 to go on where it stopped,", leave};
}

void Renderer::Render(const DisplayModel& model, std::string& out) {
    if (size_.columns < kColumns || size_.rows < kRows) {
        if (noticeShown_) return;
        // The notice runs over as many rows as the terminal's width needs, in the terminal's own
        // colours: on the Linux console its own palette, which a fade may have left black.
        if (depth_ == ColourDepth::kLinuxConsole) out += "\x1b]R";
        out += "\x1b[?25l\x1b[0m\x1b[2J";
        int row = 0;
        for (const std::string& line : SmallTerminalNotice(size_, leaving_)) {
            for (const std::string& part : WrapWords(line, size_.columns)) {
                if (row == size_.rows) break;
                out += "\x1b[";
                AppendNumber(++row, out);
                out += ";1H";
                out += part;
            }
        }
        Invalidate();
        noticeShown_ = true;
        cursorShownKnown_ = true;
        cursorShown_ = false;
        return;
    }
    for (int i = 0; i < 16; ++i) {
        const DacRegister dac = model.dac[kAttributeMap[i]];
        const uint8_t red = ExpandDac(dac.red);
        const uint8_t green = ExpandDac(dac.green);
        const uint8_t blue = ExpandDac(dac.blue);
        const uint32_t rgb = (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue;
        switch (depth_) {
            case ColourDepth::kTrueColour:
                colours_[i] = rgb;
                break;
            case ColourDepth::kXterm256:
                colours_[i] = NearestXterm256(red, green, blue);
                break;
            case ColourDepth::kLinuxConsole:
                // Cells keep their colour number; the palette entry carries the colour.
                colours_[i] = static_cast<uint32_t>(i);
                if (!consolePaletteKnown_) consolePalette_[i] = ~rgb;
                if (consolePalette_[i] != rgb) {
                    consolePalette_[i] = rgb;
                    out += "\x1b]P";
                    out.push_back("0123456789abcdef"[kPcToConsoleColour[i]]);
                    AppendHexByte(red, out);
                    AppendHexByte(green, out);
                    AppendHexByte(blue, out);
                }
                break;
        }
    }
    consolePaletteKnown_ = true;
    const bool coloursChanged = colours_ != lastColours_;
    lastColours_ = colours_;
    if (full_) {
        DrawFull(model, out);
    } else {
        DrawChanges(model, coloursChanged, out);
    }
    drawnCells_ = model.cells;
}

Renderer::Cell Renderer::Resolve(const DisplayModel& model, int index) const {
    const uint8_t character = model.cells[index * 2];
    const uint8_t attribute = model.cells[index * 2 + 1];
    const uint32_t background = colours_[(attribute >> 4) & 0x07];
    if (cp437::IsBlankGlyph(character)) {
        // 0 shows as a blank just as 32 does.
        return {character == 0 ? uint8_t{' '} : character, kAnyColour, background, false};
    }
    return {character, colours_[attribute & 0x0F], background, (attribute & 0x80) != 0};
}

bool Renderer::PenFits(const Cell& cell) const {
    return pen_.known && (cell.foreground == kAnyColour || cell.foreground == pen_.foreground) &&
           cell.background == pen_.background &&
           (cell.blink == pen_.blink || cell.foreground == kAnyColour);
}

void Renderer::DrawFull(const DisplayModel& model, std::string& out) {
    out += "\x1b[?25l\x1b[0m\x1b[2J";
    cursorShownKnown_ = true;
    cursorShown_ = false;
    pen_.known = false;
    atColumn_ = -1;
    atRow_ = -1;
    for (int index = 0; index < kColumns * kRows; ++index) {
        shown_[index] = Resolve(model, index);
        PutCell(shown_[index], index % kColumns, index / kColumns, out);
    }
    full_ = false;
    PlaceCursor(model, out);
}

// Where only cells changed, they are painted in row order as they are found. Where the colours
// changed (a fade step), whole pens change at once, and row order would switch back and forth
// between them at every run; the changed cells are then painted twice from the same starting
// state, in row order and grouped by pen (each pen set once, its cells reached with moves), and
// the shorter is sent.
void Renderer::DrawChanges(const DisplayModel& model, bool coloursChanged, std::string& out) {
    if (!coloursChanged) {
        constexpr std::size_t kRowBytes = kColumns * 2;
        for (int row = 0; row < kRows; ++row) {
            const std::size_t rowStart = static_cast<std::size_t>(row) * kRowBytes;
            if (std::memcmp(model.cells.data() + rowStart, drawnCells_.data() + rowStart,
                            kRowBytes) == 0) {
                continue;
            }
            for (int index = row * kColumns; index < (row + 1) * kColumns; ++index) {
                const Cell cell = Resolve(model, index);
                if (cell == shown_[index]) continue;
                HideCursorWhilePainting(out);
                PaintCell(index, cell, out);
            }
        }
        PlaceCursor(model, out);
        return;
    }
    std::array<Cell, kColumns * kRows> next{};
    std::array<int, kColumns * kRows> changed{};
    int changes = 0;
    for (int index = 0; index < kColumns * kRows; ++index) {
        next[index] = Resolve(model, index);
        if (next[index] != shown_[index]) changed[changes++] = index;
    }
    if (changes > 0) {
        HideCursorWhilePainting(out);
        const std::span<const int> rowOrder(changed.data(), static_cast<std::size_t>(changes));
        const auto before = std::make_tuple(shown_, pen_, atColumn_, atRow_);
        std::string byRow;
        for (const int index : rowOrder) PaintCell(index, next[index], byRow);
        const auto afterRows = std::make_tuple(pen_, atColumn_, atRow_);
        std::tie(shown_, pen_, atColumn_, atRow_) = before;
        std::array<int, kColumns * kRows> grouped{};
        const std::span<int> byPenOrder(grouped.data(), rowOrder.size());
        GroupByPen(rowOrder, next, byPenOrder);
        std::string byPen;
        for (const int index : byPenOrder) PaintCell(index, next[index], byPen);
        if (byRow.size() <= byPen.size()) {
            std::tie(pen_, atColumn_, atRow_) = afterRows;
            out += byRow;
        } else {
            out += byPen;
        }
    }
    PlaceCursor(model, out);
}

// No cursor flickers across the screen while cells change.
void Renderer::HideCursorWhilePainting(std::string& out) {
    if (cursorShownKnown_ && !cursorShown_) return;
    out += "\x1b[?25l";
    cursorShownKnown_ = true;
    cursorShown_ = false;
}

// The cells grouped by their background, in the order each background first appears; within
// one, the blanks first (they fit any foreground), then by foreground and blink in the order
// each first appears; row order within a group.
void Renderer::GroupByPen(std::span<const int> cells,
                          const std::array<Cell, kColumns * kRows>& next,
                          std::span<int> order) const {
    struct Keyed {
        uint64_t key;
        int index;
    };
    std::array<Keyed, kColumns * kRows> keyed{};
    std::array<uint32_t, 8> backgrounds{};  // the colours of attribute bits 4-6
    std::array<uint64_t, 32> pens{};        // the 16 foregrounds, each blinking or not
    int backgroundCount = 0;
    int penCount = 0;
    const auto ordinal = [](auto& seen, int& count, auto value) {
        const auto found = std::find(seen.begin(), seen.begin() + count, value);
        if (found == seen.begin() + count) seen[count++] = value;
        return static_cast<uint64_t>(found - seen.begin());
    };
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const Cell& cell = next[cells[k]];
        const uint64_t background = ordinal(backgrounds, backgroundCount, cell.background);
        const uint64_t pen =
            cell.foreground == kAnyColour
                ? 0
                : 1 + ordinal(pens, penCount,
                              (uint64_t{cell.foreground} << 1) | (cell.blink ? 1u : 0u));
        keyed[k] = {(background << 48) | (pen << 16) | static_cast<uint64_t>(cells[k]), cells[k]};
    }
    std::sort(keyed.begin(), keyed.begin() + static_cast<std::ptrdiff_t>(cells.size()),
              [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (std::size_t k = 0; k < cells.size(); ++k) order[k] = keyed[k].index;
}

// Paints a changed cell. A gap of a few cells before it is written again rather than skipped
// with a move when the cells there fit the pen: whatever they show then (painted already in this
// frame or not yet), the terminal shows it too.
void Renderer::PaintCell(int index, const Cell& cell, std::string& out) {
    const int column = index % kColumns;
    const int row = index / kColumns;
    if (atRow_ == row && atColumn_ >= 0 && column > atColumn_ &&
        column - atColumn_ <= kMaxRewrittenGap) {
        bool samePen = true;
        for (int c = atColumn_; samePen && c < column; ++c) {
            samePen = PenFits(shown_[row * kColumns + c]);
        }
        if (samePen) {
            for (int c = atColumn_; c < column; ++c) {
                out += cp437::kUtf8Glyphs[shown_[row * kColumns + c].glyph].View();
            }
            atColumn_ = column;
        }
    }
    shown_[index] = cell;
    PutCell(cell, column, row, out);
}

void Renderer::PutCell(const Cell& cell, int column, int row, std::string& out) {
    MoveTo(column, row, out);
    SetPen(cell, out);
    out += cp437::kUtf8Glyphs[cell.glyph].View();
    // At the display's right edge the terminal may hold the cursor in its wrap state; the next
    // cell is always reached with a move.
    atColumn_ = column + 1 < kColumns ? column + 1 : -1;
}

void Renderer::MoveTo(int column, int row, std::string& out) {
    if (atRow_ == row && atColumn_ == column) return;
    if (atRow_ == row && atColumn_ >= 0 && column > atColumn_) {
        out += "\x1b[";
        if (column - atColumn_ > 1) AppendNumber(column - atColumn_, out);
        out += 'C';
    } else {
        out += "\x1b[";
        AppendNumber((size_.rows - kRows) / 2 + row + 1, out);
        out += ';';
        AppendNumber((size_.columns - kColumns) / 2 + column + 1, out);
        out += 'H';
    }
    atColumn_ = column;
    atRow_ = row;
}

void Renderer::SetPen(const Cell& cell, std::string& out) {
    if (PenFits(cell)) return;
    out += "\x1b[";
    bool first = true;
    auto separate = [&first, &out] {
        if (!first) out += ';';
        first = false;
    };
    if (!pen_.known) {
        out += '0';
        first = false;
        pen_ = {true, kDefaultColour, kDefaultColour, false};
    }
    if (cell.foreground != kAnyColour && cell.foreground != pen_.foreground) {
        separate();
        AppendColour(true, cell.foreground, out);
        pen_.foreground = cell.foreground;
    }
    if (cell.background != pen_.background) {
        separate();
        AppendColour(false, cell.background, out);
        pen_.background = cell.background;
    }
    if (cell.foreground != kAnyColour && cell.blink != pen_.blink) {
        separate();
        out += cell.blink ? "5" : "25";
        pen_.blink = cell.blink;
    }
    out += 'm';
}

void Renderer::AppendColour(bool foreground, uint32_t colour, std::string& out) const {
    if (depth_ == ColourDepth::kLinuxConsole) {
        // Bold brightens the foreground on the console; the background has only 0-7.
        const uint8_t number = kPcToConsoleColour[colour & 0x0F];
        if (foreground) out += number >= 8 ? "1;" : "22;";
        out += foreground ? '3' : '4';
        out.push_back(static_cast<char>('0' + (number & 7)));
        return;
    }
    out += foreground ? "38;" : "48;";
    if (depth_ == ColourDepth::kTrueColour) {
        out += "2;";
        AppendNumber(static_cast<int>((colour >> 16) & 0xFF), out);
        out += ';';
        AppendNumber(static_cast<int>((colour >> 8) & 0xFF), out);
        out += ';';
        AppendNumber(static_cast<int>(colour & 0xFF), out);
    } else {
        out += "5;";
        AppendNumber(static_cast<int>(colour), out);
    }
}

void Renderer::PlaceCursor(const DisplayModel& model, std::string& out) {
    const bool hidden = (model.cursorStart & 0x20) != 0;
    if (hidden) {
        if (!cursorShownKnown_ || cursorShown_) out += "\x1b[?25l";
        cursorShownKnown_ = true;
        cursorShown_ = false;
        return;
    }
    const int column = std::clamp<int>(model.cursorColumn, 1, kColumns) - 1;
    const int row = std::clamp<int>(model.cursorRow, 1, kRows) - 1;
    MoveTo(column, row, out);
    // The PC's hardware cursor blinks: scan lines 6 to 7 are its underline, any other shape shows
    // as a block.
    const int shape =
        model.cursorStart == 6 && model.cursorEnd == 7 ? kBlinkingUnderline : kBlinkingBlock;
    if (shape != cursorShape_) {
        out += "\x1b[";
        AppendNumber(shape, out);
        out += " q";
        cursorShape_ = shape;
    }
    if (!cursorShownKnown_ || !cursorShown_) out += "\x1b[?25h";
    cursorShownKnown_ = true;
    cursorShown_ = true;
}

}  // namespace corvo::terminal
