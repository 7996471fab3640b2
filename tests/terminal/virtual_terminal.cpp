// The virtual terminal: a parser of the few sequences the renderer uses, over a grid of cells.
#include "virtual_terminal.h"

#include <cstdlib>

#include "hosts/text/cp437.h"

namespace corvo::terminal::testing {
namespace {

// Replay walks the bytes and hands ESC ] to Osc, ESC [ to Csi and text to Print; Csi splits its
// parameters with Numbers and leaves colours to Sgr. The pen, cursor, cells and palette last from
// one Replay to the next, so output may be replayed in pieces, but no sequence may be split
// between two calls. What cannot be followed is added to the faults instead of being thrown, so a
// test has to look at them.
std::vector<int> Numbers(std::string_view parameters) {
    std::vector<int> numbers;
    // -1 marks a parameter left out, which differs from a written 0: "5;;7" gives 5, -1, 7.
    int value = -1;
    for (char c : parameters) {
        if (c == ';') {
            numbers.push_back(value);
            value = -1;
        } else {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        }
    }
    // The last number has no semicolon after it. Pushing it here also gives {-1} for empty
    // parameters, so callers may read numbers[0] without a size check.
    numbers.push_back(value);
    return numbers;
}

// The console's palette at boot: the sixteen CGA colours in its own colour order.
constexpr uint32_t kConsoleStartPalette[16] = {
    0x000000, 0xaa0000, 0x00aa00, 0xaa5500, 0x0000aa, 0xaa00aa, 0x00aaaa, 0xaaaaaa,
    0x555555, 0xff5555, 0x55ff55, 0xffff55, 0x5555ff, 0xff55ff, 0x55ffff, 0xffffff};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

VirtualTerminal::VirtualTerminal(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      cells_(static_cast<std::size_t>(columns * rows)),
      palette_(std::begin(kConsoleStartPalette), std::end(kConsoleStartPalette)) {}

// ESC ] P n rr gg bb loads a palette entry, ESC ] R puts the palette back. Returns the bytes
// taken, 0 when the sequence is not one of them.
std::size_t VirtualTerminal::Osc(std::string_view bytes) {
    // The view starts at the ESC, so index 2 is the letter after ESC ].
    if (bytes.size() >= 3 && bytes[2] == 'R') {
        palette_.assign(std::begin(kConsoleStartPalette), std::end(kConsoleStartPalette));
        return 3;
    }
    if (bytes.size() < 10 || bytes[2] != 'P') return 0;
    uint32_t value = 0;
    // The first digit is the entry's number and stays out of the colour; the other six are shifted
    // in. Digits 1ff8000 set entry 1 to 0xff8000. Nothing is stored until all seven have passed,
    // so a bad digit leaves the palette as it was.
    for (std::size_t k = 3; k < 10; ++k) {
        const int digit = HexDigit(bytes[k]);
        if (digit < 0) return 0;
        if (k > 3) value = (value << 4) | static_cast<uint32_t>(digit);
    }
    palette_[HexDigit(bytes[3])] = value;
    ++paletteWrites_;
    return 10;
}

std::string VirtualTerminal::RowText(int row) const {
    std::string text;
    for (int column = 0; column < columns_; ++column) {
        text += cp437::EncodeUtf8(At(column, row).glyph).View();
    }
    return text;
}

// Each branch must move i past what it used, or return, or the loop would not end.
void VirtualTerminal::Replay(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == ']') {
            const std::size_t taken = Osc(bytes.substr(i));
            if (taken == 0) {
                // The length of an unknown OSC is not known, so there is no place to go on from
                // and the rest is dropped.
                faults_.push_back("unknown OSC");
                return;
            }
            i += taken;
        } else if (byte == 0x1b) {
            if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
                faults_.push_back("escape without CSI");
                ++i;
                continue;
            }
            // Parameters run up to the first byte from 0x40 to 0x7E, which is the final byte: ESC
            // [ 5 ; 3 H gives "5;3" and 'H'.
            std::size_t end = i + 2;
            while (end < bytes.size() && (static_cast<uint8_t>(bytes[end]) < 0x40 ||
                                          static_cast<uint8_t>(bytes[end]) > 0x7E)) {
                ++end;
            }
            if (end >= bytes.size()) {
                faults_.push_back("unfinished CSI");
                return;
            }
            Csi(bytes.substr(i + 2, end - i - 2), bytes[end]);
            i = end + 1;
        } else if (byte < 0x20 || byte == 0x7F) {
            // Line feed and carriage return count as faults too: the cursor moves only by CSI
            // sequences and by printing.
            faults_.push_back("control byte " + std::to_string(byte));
            ++i;
        } else {
            // The lead byte gives the length and the top bits, and each continuation byte adds
            // six: E2 96 88 becomes 0x2588.
            int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            char32_t glyph = length == 1 ? byte
                                         : byte & (length == 2   ? 0x1F
                                                   : length == 3 ? 0x0F
                                                                 : 0x07);
            for (int k = 1; k < length && i + k < bytes.size(); ++k) {
                glyph = (glyph << 6) | (static_cast<uint8_t>(bytes[i + k]) & 0x3F);
            }
            Print(glyph);
            i += static_cast<std::size_t>(length);
        }
    }
}

void VirtualTerminal::Print(char32_t glyph) {
    // After the last column is written column_ equals columns_, which is no fault until another
    // glyph comes. There is no wrapping to the next row.
    if (column_ >= columns_ || row_ >= rows_) {
        faults_.push_back("write past the edge at row " + std::to_string(row_));
        return;
    }
    VtCell& cell = cells_[row_ * columns_ + column_];
    // The pen brings colours and blink; its own glyph is a blank, so the real one must be set
    // afterwards.
    cell = pen_;
    cell.glyph = glyph;
    // Bold turns console colour 4 into 12. It is added to the cell and not to the pen, so SGR 22
    // brings back the plain colour for later glyphs.
    if (bold_ && (cell.foreground & VtCell::kConsole) != 0) cell.foreground |= 8;
    ++column_;
}

void VirtualTerminal::Csi(std::string_view parameters, char finalByte) {
    // This and the cursor shape must be matched before the digit check below, which would refuse
    // their '?' and blank.
    if (parameters == "?25" && (finalByte == 'h' || finalByte == 'l')) {
        cursorVisible_ = finalByte == 'h';
        return;
    }
    if (finalByte == 'q' && parameters.size() >= 2 && parameters.back() == ' ') {
        // The blank belongs to the command and is cut off: "4 q" sets shape 4.
        cursorShape_ = std::atoi(std::string(parameters.substr(0, parameters.size() - 1)).c_str());
        return;
    }
    for (char c : parameters) {
        if ((c < '0' || c > '9') && c != ';') {
            faults_.push_back("unknown CSI " + std::string(parameters) + finalByte);
            return;
        }
    }
    const std::vector<int> numbers = Numbers(parameters);
    switch (finalByte) {
        case 'H':
            // Positions are sent from 1 and kept from 0, and a missing or zero one means 1: "5;3"
            // goes to row 4, column 2, and a bare H goes to the top left.
            row_ = (numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1) - 1;
            column_ = (numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1) - 1;
            if (row_ >= rows_ || column_ >= columns_) faults_.push_back("move outside the screen");
            break;
        case 'C':
            // The column is not held at the edge here; Print notes the fault if a glyph is then
            // written there.
            column_ += numbers[0] > 0 ? numbers[0] : 1;
            break;
        case 'J':
            if (numbers[0] != 2) faults_.push_back("partial erase");
            // Erased cells take the pen's background but the default foreground, and the cursor
            // stays where it is.
            for (VtCell& cell : cells_) {
                cell = VtCell{};
                cell.background = pen_.background;
            }
            break;
        case 'm':
            Sgr(parameters);
            break;
        default:
            faults_.push_back("unknown CSI final " + std::string(1, finalByte));
    }
}

// Codes apply from left to right, and one left out counts as 0, so a bare ESC [ m resets the pen
// and bold. 34 sets the foreground to kConsole | 4, and 44 does so for the background.
void VirtualTerminal::Sgr(std::string_view parameters) {
    const std::vector<int> numbers = Numbers(parameters);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int n = numbers[i] < 0 ? 0 : numbers[i];
        if (n == 0) {
            pen_ = VtCell{};
            bold_ = false;
        } else if (n == 1 || n == 22) {
            bold_ = n == 1;
        } else if ((n >= 30 && n <= 37) || (n >= 40 && n <= 47)) {
            (n < 40 ? pen_.foreground : pen_.background) =
                VtCell::kConsole | static_cast<uint32_t>(n % 10);
        } else if (n == 5) {
            pen_.blink = true;
        } else if (n == 25) {
            pen_.blink = false;
        } else if ((n == 38 || n == 48) && i + 1 < numbers.size()) {
            uint32_t& target = n == 38 ? pen_.foreground : pen_.background;
            if (numbers[i + 1] == 2 && i + 4 < numbers.size()) {
                target = (static_cast<uint32_t>(numbers[i + 2]) << 16) |
                         (static_cast<uint32_t>(numbers[i + 3]) << 8) |
                         static_cast<uint32_t>(numbers[i + 4]);
                // Skips the parameters just used; the loop adds the last step. 38;2;255;128;0 sets
                // 0xFF8000 and goes on after the 0.
                i += 4;
            } else if (numbers[i + 1] == 5 && i + 2 < numbers.size()) {
                target = VtCell::kIndexed | static_cast<uint32_t>(numbers[i + 2]);
                i += 2;
            } else {
                // Without a known form it is unclear where the next code starts, so the rest is
                // left unread.
                faults_.push_back("bad colour");
                return;
            }
        } else {
            faults_.push_back("unknown SGR " + std::to_string(n));
        }
    }
}

}  // namespace corvo::terminal::testing
