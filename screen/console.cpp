// The text console over the one display model. Waits present the model first, so a palette
// change followed by a wait is seen; then they sleep to an absolute deadline on the host clock.
#include "screen/console.h"

#include <deque>
#include <optional>
#include <utility>

#include "platform/host.h"
#include "screen/writing.h"

namespace corvo {
namespace {

// The one display model of this run: only the console's operations change it.
DisplayModel gDisplay = StartDisplay();

constexpr uint64_t kNsPerMs = 1'000'000;
// A wait that starts within this much of the previous deadline counts from that deadline, so
// the time spent drawing between waits does not add up over a fade or a scroller run.
constexpr uint64_t kDeadlineCarryNs = 20 * kNsPerMs;

uint64_t gLastDeadlineNs = 0;
uint32_t gRandomSeed = 0;

// Keystrokes that BoundKeyBuffer took from the realization, read before any the realization
// still holds, and the scan code of a held extended key whose 0 was read.
struct HeldKeystroke {
    uint8_t code = 0;
    bool extended = false;
    uint8_t scanCode = 0;
};
std::deque<HeldKeystroke> gHeldKeys;
std::optional<uint8_t> gHeldScanCode;

void CheckCtrlBreak() {
    if (!host::TakeCtrlBreak() || !gDisplay.ctrlBreakCheck) return;
    gHeldKeys.clear();
    gHeldScanCode.reset();
    while (host::KeyWaiting()) host::ReadKey();
    gDisplay.ctrlBreakCheck = false;  // the "^C" itself must not test again
    WriteStandardOutput("^C\r\n");
    host::EndProgram(255);
}

void WriteOne(uint8_t character) {
    if (WriteCharacter(gDisplay, character)) host::Bell();
}

}  // namespace

void TakeFoundDisplay(const DisplayModel& found) { gDisplay = found; }

DisplayModel& ConsoleModel() { return gDisplay; }

void ResetConsole() {
    gDisplay = StartDisplay();
    gLastDeadlineNs = 0;
    gRandomSeed = 0;
    gHeldKeys.clear();
    gHeldScanCode.reset();
}

void ClearScreen() {
    for (int i = 0; i < kCellBytes; i += 2) {
        gDisplay.cells[i] = ' ';
        gDisplay.cells[i + 1] = gDisplay.attribute;
    }
    gDisplay.cursorColumn = 1;
    gDisplay.cursorRow = 1;
}

void MoveCursor(uint8_t column, uint8_t row) {
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
    gDisplay.cursorColumn = column;
    gDisplay.cursorRow = row;
}

uint8_t CursorColumn() { return gDisplay.cursorColumn; }
uint8_t CursorRow() { return gDisplay.cursorRow; }

void SetForeground(uint8_t colour) {
    uint8_t attribute = (gDisplay.attribute & 0x70) | (colour & 0x0F);
    if (colour > 15) attribute |= 0x80;
    gDisplay.attribute = attribute;
}

void SetBackground(uint8_t colour) {
    gDisplay.attribute = static_cast<uint8_t>((gDisplay.attribute & 0x8F) | ((colour & 7) << 4));
}

void WriteText(uint8_t character) {
    CheckCtrlBreak();
    WriteOne(character);
}

void WriteText(std::string_view text) {
    CheckCtrlBreak();
    for (char c : text) WriteOne(static_cast<uint8_t>(c));
}

void WriteLineEnd() { WriteText(std::string_view("\r\n")); }

void ShowScreenImage(const ScreenImage& image) { gDisplay.cells = image; }

ScreenImage ReadScreenImage() { return gDisplay.cells; }

void PutCellChar(int16_t x, int16_t y, uint8_t character) {
    if (x < 0 || x >= kColumns || y < 0 || y >= kRows) return;
    gDisplay.cells[CellOffset(x + 1, y + 1)] = character;
}

void SetCursorShape(uint8_t startLine, uint8_t endLine) {
    gDisplay.cursorStart = startLine;
    gDisplay.cursorEnd = endLine;
}

DacRegister ReadPaletteRegister(uint8_t index) { return gDisplay.dac[index]; }

void WritePaletteRegister(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    gDisplay.dac[index] = {static_cast<uint8_t>(red & 63), static_cast<uint8_t>(green & 63),
                           static_cast<uint8_t>(blue & 63)};
}

void WaitMs(uint16_t milliseconds) {
    if (milliseconds == 0) return;
    host::Present(gDisplay);
    const uint64_t now = host::NowNs();
    const bool carry =
        gLastDeadlineNs != 0 && now >= gLastDeadlineNs && now - gLastDeadlineNs <= kDeadlineCarryNs;
    const uint64_t start = carry ? gLastDeadlineNs : now;
    gLastDeadlineNs = start + milliseconds * kNsPerMs;
    host::SleepUntilNs(gLastDeadlineNs);
}

void WaitVerticalRetrace() {
    host::Present(gDisplay);
    // Frame k starts at k / 70 s; wait for the first start after now.
    const uint64_t now = host::NowNs();
    const uint64_t frame = now * kRetraceHz / 1'000'000'000 + 1;
    const uint64_t deadline = (frame * 1'000'000'000 + kRetraceHz - 1) / kRetraceHz;
    host::SleepUntilNs(deadline);
}

bool KeyWaiting() { return gHeldScanCode || !gHeldKeys.empty() || host::KeyWaiting(); }

uint8_t ReadKeyCode() {
    CheckCtrlBreak();
    host::Present(gDisplay);
    if (gHeldScanCode) return *std::exchange(gHeldScanCode, std::nullopt);
    if (gHeldKeys.empty()) return host::ReadKey();
    const HeldKeystroke held = gHeldKeys.front();
    gHeldKeys.pop_front();
    if (held.extended) gHeldScanCode = held.scanCode;
    return held.code;
}

void BoundKeyBuffer() {
    while (host::KeyWaiting()) {
        HeldKeystroke held{.code = host::ReadKey()};
        // A realization queues an extended key's two bytes together.
        held.extended = held.code == 0 && host::KeyWaiting();
        if (held.extended) held.scanCode = host::ReadKey();
        if (gHeldKeys.size() < kKeyBufferKeystrokes) {
            gHeldKeys.push_back(held);
        } else {
            host::Bell();
        }
    }
}

void SetCtrlBreakCheck(bool on) { gDisplay.ctrlBreakCheck = on; }

void SeedRandom() {
    const host::TimeOfDay t = host::LocalTimeOfDay();
    gRandomSeed = (static_cast<uint32_t>(t.second) * 256 + t.hundredths) * 65536u +
                  static_cast<uint32_t>(t.hour) * 256 + t.minute;
}

uint16_t RandomBelow(uint16_t n) {
    gRandomSeed = gRandomSeed * 134775813u + 1u;
    return static_cast<uint16_t>((static_cast<uint64_t>(gRandomSeed) * n) >> 32);
}

uint32_t RandomSeed() { return gRandomSeed; }
void SetRandomSeed(uint32_t seed) { gRandomSeed = seed; }

void WriteStandardOutput(std::string_view text) {
    if (host::StandardOutputIsDisplay()) {
        WriteText(text);
    } else {
        host::WriteStandardOutputRaw(text);
    }
}

}  // namespace corvo
