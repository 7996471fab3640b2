// The renderer: turns the display model into the bytes that show it in a terminal. It keeps the
// last frame it drew and sends only the cells whose glyph or shown colours changed, in row order
// or, where the colours changed, grouped by colours if that is shorter, with an SGR only where the
// colours change and cursor moves only where the next changed cell is not under it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/display.h"

namespace corvo::terminal {

// How colours reach the terminal: 24-bit SGR, the nearest of the xterm 256 colours, or the Linux
// console's 16 colours with its palette loaded from the DAC (a fade then only rewrites the
// palette, 16 entries at most per step).
enum class ColourDepth { kTrueColour, kXterm256, kLinuxConsole };

// The Linux console's colour numbers (SGR 30-37, palette entries 0-15) of the PC colours 0-15.
constexpr std::array<uint8_t, 16> kPcToConsoleColour = {0, 4,  2,  6,  1, 5,  3,  7,
                                                        8, 12, 10, 14, 9, 13, 11, 15};

// The xterm 256-colour index (16-255, the terminal-independent part) nearest to the colour.
uint8_t NearestXterm256(uint8_t red, uint8_t green, uint8_t blue);

using corvo::ExpandDac;

// The cursor shapes of DECSCUSR that the renderer sets.
constexpr int kBlinkingBlock = 1;
constexpr int kBlinkingUnderline = 3;

struct TerminalSize {
    int columns = kColumns;
    int rows = kRows;
    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

class Renderer {
  public:
    // What leaving from the small-terminal notice keeps: the interview's keys, or (a replay)
    // nothing.
    enum class Leaving { kKeepsTyped, kEndsReplay };

    explicit Renderer(ColourDepth depth, Leaving leaving = Leaving::kKeepsTyped)
        : depth_(depth), leaving_(leaving) {}

    // A new terminal size; the next frame is drawn in full.
    void Resize(TerminalSize size);
    // The terminal's content is unknown (after a stop and continue): the next frame is full.
    void Invalidate();

    // Appends to out the bytes that bring the terminal from the last frame to the model. Nothing
    // is appended when nothing visible changed.
    void Render(const DisplayModel& model, std::string& out);

    // The key that leaves the program from the notice of a small terminal, and the notice: what
    // is wrong, how to go on and how to leave, one line each, wrapped at word boundaries to the
    // terminal's width.
    static constexpr char kLeaveKey = 'Q';
    static std::array<std::string, 3> SmallTerminalNotice(TerminalSize size, Leaving leaving);

  private:
    // A blank glyph shows no foreground: a blank cell holds kAnyColour and no blink there, so a
    // fade that leaves the background alone does not redraw it.
    static constexpr uint32_t kAnyColour = 0xFFFFFFFF;
    // The pen after SGR 0: the terminal's own colours, equal to no resolved colour.
    static constexpr uint32_t kDefaultColour = 0xFFFFFFFE;
    struct Cell {
        uint8_t glyph = 0;
        uint32_t foreground = 0;  // 0xRRGGBB as shown, the xterm index, or kAnyColour
        uint32_t background = 0;
        bool blink = false;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    struct Pen {
        bool known = false;
        uint32_t foreground = kDefaultColour;
        uint32_t background = kDefaultColour;
        bool blink = false;
    };

    Cell Resolve(const DisplayModel& model, int index) const;
    void DrawFull(const DisplayModel& model, std::string& out);
    void DrawChanges(const DisplayModel& model, bool coloursChanged, std::string& out);
    void GroupByPen(std::span<const int> cells, const std::array<Cell, kColumns * kRows>& next,
                    std::span<int> order) const;
    void HideCursorWhilePainting(std::string& out);
    void PaintCell(int index, const Cell& cell, std::string& out);
    bool PenFits(const Cell& cell) const;
    void PutCell(const Cell& cell, int column, int row, std::string& out);
    void MoveTo(int column, int row, std::string& out);
    void SetPen(const Cell& cell, std::string& out);
    void AppendColour(bool foreground, uint32_t colour, std::string& out) const;
    void PlaceCursor(const DisplayModel& model, std::string& out);

    ColourDepth depth_;
    Leaving leaving_;
    TerminalSize size_{};
    bool full_ = true;
    bool noticeShown_ = false;
    std::array<Cell, kColumns * kRows> shown_{};
    std::array<uint32_t, 16> colours_{};      // the 16 attribute colours of the frame being drawn
    std::array<uint32_t, 16> lastColours_{};  // and of the frame before
    // The model's cells as the last frame drew them: with the colours unchanged, a row whose
    // bytes are the same shows as it does, and is not looked at cell by cell.
    ScreenImage drawnCells_{};
    // The Linux console's palette as last loaded (0xRRGGBB per PC colour), when known.
    std::array<uint32_t, 16> consolePalette_{};
    bool consolePaletteKnown_ = false;
    Pen pen_{};
    // Where the terminal's cursor stands (0-based, display coordinates), -1 when unknown.
    int atColumn_ = -1;
    int atRow_ = -1;
    bool cursorShownKnown_ = false;
    bool cursorShown_ = false;
    int cursorShape_ = -1;  // the DECSCUSR shape last set, -1 when unknown
};

}  // namespace corvo::terminal
