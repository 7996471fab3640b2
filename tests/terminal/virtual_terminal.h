// A small virtual terminal for the renderer tests: it understands the cursor moves, erases,
// colours, cursor modes and UTF-8 text the renderer writes, and notes anything else as a fault.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvo::terminal::testing {

struct VtCell {
    char32_t glyph = U' ';
    // 24-bit colours as 0xRRGGBB; an xterm index as kIndexed | index; a Linux console colour
    // number (0-15, bold added) as kConsole | number; kDefault before any SGR.
    uint32_t foreground = kDefault;
    uint32_t background = kDefault;
    bool blink = false;
    static constexpr uint32_t kDefault = 0xFF000000;
    static constexpr uint32_t kIndexed = 0x01000000;
    static constexpr uint32_t kConsole = 0x02000000;
};

class VirtualTerminal {
  public:
    VirtualTerminal(int columns, int rows);

    void Replay(std::string_view bytes);

    const VtCell& At(int column, int row) const { return cells_[row * columns_ + column]; }
    // The text of a row, each glyph as UTF-8.
    std::string RowText(int row) const;
    int CursorColumn() const { return column_; }  // 0-based
    int CursorRow() const { return row_; }
    bool CursorVisible() const { return cursorVisible_; }
    int CursorShape() const { return cursorShape_; }  // the DECSCUSR value last set
    const VtCell& Pen() const { return pen_; }        // the colours the next glyph is written in
    // The Linux console's palette (0xRRGGBB per colour number), loaded with ESC ] P and put
    // back to its start with ESC ] R; and how many entries were loaded so far.
    uint32_t ConsoleRgb(int number) const { return palette_[number]; }
    int PaletteWrites() const { return paletteWrites_; }
    // What the terminal could not follow (unknown sequences, a write past the right edge).
    const std::vector<std::string>& Faults() const { return faults_; }

  private:
    void Csi(std::string_view parameters, char finalByte);
    void Sgr(std::string_view parameters);
    void Print(char32_t glyph);
    std::size_t Osc(std::string_view bytes);

    int columns_;
    int rows_;
    std::vector<VtCell> cells_;
    int column_ = 0;
    int row_ = 0;
    VtCell pen_{};
    bool cursorVisible_ = true;
    int cursorShape_ = 0;
    bool bold_ = false;
    std::vector<uint32_t> palette_;
    int paletteWrites_ = 0;
    std::vector<std::string> faults_;
};

}  // namespace corvo::terminal::testing
