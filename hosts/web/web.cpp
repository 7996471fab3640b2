// The browser tab's realization: the shared rasterizer draws the model into RGBA pixels that the
// page puts on its canvas, only when the model or a blink phase changed. A wait returns to the
// browser's event loop (ASYNCIFY unwinds the program's stack) until its deadline, the next blink
// phase or, when the program waits for a key, the next key; the page's keydown handler queues
// keys through the translator meanwhile. The end keeps the last screen and halts the program.
#include "hosts/web/web.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/found/found_display.h"
#include "hosts/raster/raster.h"
#include "hosts/text/cp437.h"
#include "hosts/web/key_translator.h"
#include "platform/display.h"
#include "platform/lifecycle.h"
#include "platform/realization.h"
#include "platform/system_clock.h"

// The page's side (site/corvo-page.js), reached through Module.corvoPage.
// The frame's RGBA pixels; the pixel rows from firstY on (height of them) are new.
EM_JS(void, JsShowRows, (const uint8_t* rgba, int firstY, int height),
      { Module.corvoPage.showRows(HEAPU8, rgba, firstY, height); });
// Resolves after the milliseconds (never when negative) or, with wakeOnKey, at the next key.
EM_ASYNC_JS(void, JsWait, (double ms, int wakeOnKey),
            { await Module.corvoPage.wait(ms, wakeOnKey != 0); });
EM_JS(void, JsBell, (), { Module.corvoPage.bell(); });
EM_JS(void, JsEnded, (int exitCode, const char* message, const char* notes),
      { Module.corvoPage.ended(exitCode, UTF8ToString(message), UTF8ToString(notes)); });
// The ended program halts there, its last screen left on the canvas.
EM_ASYNC_JS(void, JsHalt, (), { await Module.corvoPage.halt(); });
// The page's files as "NAME SIZE" lines, then the space free as a last "SIZE" line; freed here.
EM_JS(char*, JsSessionFiles, (), { return allocateUTF8(Module.corvoPage.sessionFiles()); });

namespace corvo {
namespace {

constexpr uint64_t kNsPerMs = 1'000'000;
constexpr int kFrameBytes = raster::kFramePixels * 4;

web::KeyTranslator gKeys;
std::vector<uint32_t> gPixels;
std::vector<uint8_t> gRgba;

struct Drawn {
    bool valid = false;
    DisplayModel model{};
    raster::Phase phase{};
};
Drawn gDrawn;
// The display found at start, and the model last handed to Present (the console's), which the
// waits draw again for the blink and cursor phases.
DisplayModel gFound{};
const DisplayModel* gShown = &gFound;

// The text rows whose pixels differ between what was drawn and the display at the phase: every
// row when the palette, the blink phase or nothing was drawn before; otherwise the rows whose
// cells changed and the rows the cursor left or took.
struct Rows {
    int first = kRows;
    int last = -1;
    void Add(int row) {
        first = std::min(first, row);
        last = std::max(last, row);
    }
};

Rows ChangedRows(const DisplayModel& display, raster::Phase phase) {
    Rows rows;
    if (!gDrawn.valid || gDrawn.model.dac != display.dac ||
        gDrawn.phase.blinkVisible != phase.blinkVisible) {
        rows.Add(0);
        rows.Add(kRows - 1);
        return rows;
    }
    const DisplayModel& drawn = gDrawn.model;
    for (int row = 0; row < kRows; ++row) {
        const auto begin = static_cast<std::ptrdiff_t>(row * kColumns * 2);
        if (!std::equal(drawn.cells.begin() + begin, drawn.cells.begin() + begin + kColumns * 2,
                        display.cells.begin() + begin)) {
            rows.Add(row);
        }
    }
    if (drawn.cursorColumn != display.cursorColumn || drawn.cursorRow != display.cursorRow ||
        drawn.cursorStart != display.cursorStart || drawn.cursorEnd != display.cursorEnd ||
        gDrawn.phase.cursorVisible != phase.cursorVisible) {
        for (const uint8_t row : {drawn.cursorRow, display.cursorRow}) {
            if (row >= 1 && row <= kRows) rows.Add(row - 1);
        }
    }
    return rows;
}

// Draws the text rows that changed since the last drawing at the phase of now, and hands the
// page their pixel rows.
void Draw() {
    const DisplayModel& display = *gShown;
    const uint64_t now = systemclock::MonotonicNs();
    const raster::Phase phase =
        raster::EffectivePhase(display, raster::PhaseAtFrame(raster::FrameAtNs(now)));
    if (gDrawn.valid && gDrawn.model == display && gDrawn.phase == phase) return;
    const Rows rows = ChangedRows(display, phase);
    gDrawn = {true, display, phase};
    if (rows.last < rows.first) return;  // nothing that shows changed
    // Only the changed rows' cells are drawn again; the other rows keep their pixels.
    raster::CellSet cells;
    for (int cell = rows.first * kColumns; cell < (rows.last + 1) * kColumns; ++cell) {
        cells.set(static_cast<std::size_t>(cell));
    }
    raster::RasterizeCells(display, phase, cells, gPixels.data());
    const int firstPixel = rows.first * raster::kCellHeight * raster::kFrameWidth;
    const int endPixel = (rows.last + 1) * raster::kCellHeight * raster::kFrameWidth;
    for (int i = firstPixel; i < endPixel; ++i) {
        const uint32_t pixel = gPixels[static_cast<std::size_t>(i)];
        uint8_t* rgba = &gRgba[static_cast<std::size_t>(i) * 4];
        rgba[0] = static_cast<uint8_t>(pixel >> 16);
        rgba[1] = static_cast<uint8_t>(pixel >> 8);
        rgba[2] = static_cast<uint8_t>(pixel);
        rgba[3] = 0xFF;
    }
    JsShowRows(gRgba.data(), rows.first * raster::kCellHeight,
               (rows.last - rows.first + 1) * raster::kCellHeight);
}

// Gives the browser its turn until the deadline (none: no deadline) or the next phase change,
// and with wakeOnKey until a key comes, whichever is first; then draws what changed.
void WaitForEvents(std::optional<uint64_t> deadlineNs, bool wakeOnKey) {
    Draw();
    const uint64_t now = systemclock::MonotonicNs();
    std::optional<uint64_t> wakeNs = raster::NextPhaseChangeNs(*gShown, now);
    if (deadlineNs && (!wakeNs || *deadlineNs < *wakeNs)) wakeNs = deadlineNs;
    const double ms = wakeNs ? static_cast<double>(*wakeNs > now ? *wakeNs - now : 0) /
                                   static_cast<double>(kNsPerMs)
                             : -1.0;
    JsWait(ms, wakeOnKey ? 1 : 0);
    Draw();
}

// The host operations of this realization (platform/realization.h).

void Present(const DisplayModel& display) {
    gShown = &display;
    Draw();
}

void SleepUntilNs(uint64_t deadlineNs) {
    Draw();
    while (systemclock::MonotonicNs() < deadlineNs) WaitForEvents(deadlineNs, false);
}

bool KeyWaiting() { return gKeys.KeyWaiting(); }

uint8_t ReadKey() {
    while (!gKeys.KeyWaiting()) WaitForEvents(std::nullopt, true);
    return gKeys.PopKey();
}

bool TakeCtrlBreak() { return gKeys.TakeCtrlBreak(); }

void Bell() { JsBell(); }

// The canvas is the display: what the program writes to standard output appears on it.
bool StandardOutputIsDisplay() { return true; }

void WriteStandardOutputRaw(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

std::string JoinedEndNotes() {
    std::string joined;
    for (const std::string& note : lifecycle::EndNotes()) joined += "corvo: " + note + "\n";
    return joined;
}

// The end of the run, in the order of lifecycle::End but without leaving the process, which is
// the page's: the end hooks, then the page is told the message and the notes (it offers the
// answer file and a new start), and the program halts with its last screen shown. The notes also
// go to the browser's console.
[[noreturn]] void Halt(int exitCode, std::string_view message) {
    lifecycle::RunEndHooks();
    const std::string notes = JoinedEndNotes();
    lifecycle::WriteEndNotes();
    JsEnded(exitCode, std::string(message).c_str(), notes.c_str());
    JsHalt();
    std::abort();
}

[[noreturn]] void EndProgram(int exitCode) {
    Draw();
    Halt(exitCode, "");
}

[[noreturn]] void ErrorStop(int exitCode, std::string_view message) {
    Draw();
    Halt(exitCode, message);
}

constexpr host::Realization kWeb = {
    Present,
    SleepUntilNs,
    KeyWaiting,
    ReadKey,
    TakeCtrlBreak,
    Bell,
    StandardOutputIsDisplay,
    WriteStandardOutputRaw,
    EndProgram,
    ErrorStop,
};

// The DOS session the page describes: the page's own files, dated now, in the folder CORVO.
found::FolderListing SessionListing() {
    found::FolderListing listing;
    listing.folderName = "corvo";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const found::DosDateTime today = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                      local.tm_hour, local.tm_min};
    listing.entries.push_back({".", true, 0, today});
    listing.entries.push_back({"..", true, 0, today});
    char* text = JsSessionFiles();
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        const std::size_t space = line.rfind(' ');
        const uint64_t size =
            std::strtoull(std::string(line.substr(space + 1)).c_str(), nullptr, 10);
        if (space == std::string_view::npos) {
            listing.freeBytes = size;
        } else {
            listing.entries.push_back({std::string(line.substr(0, space)), false, size, today});
        }
    }
    std::free(text);
    return listing;
}

}  // namespace

namespace web {

DisplayModel Open() {
    gPixels.assign(raster::kFramePixels, 0);
    gRgba.assign(kFrameBytes, 0);
    gFound = found::DosSessionDisplay(SessionListing());
    gShown = &gFound;
    host::Select(kWeb);
    Draw();
    return gFound;
}

}  // namespace web
}  // namespace corvo

// The page's keydown handler writes the key's names here (key, then code, each a C string of up
// to kKeyNameBytes) and calls corvo_web_key with the modifiers (1 Shift, 2 Ctrl, 4 Alt, 8 the
// logo key): 0 when the browser keeps the key, 1 when the program took it, 2 for full screen.
// Both run while the program waits, never inside it.
namespace {
constexpr int kKeyNameBytes = 32;
char gKeyNames[2 * kKeyNameBytes] = {};
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE char* corvo_web_key_names() { return gKeyNames; }

// The cells of the display last presented (character and attribute bytes), for the page's tests.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* corvo_web_cells() {
    return corvo::gShown->cells.data();
}

// The display last presented as text, for the page's screen-reader mirror: 25 lines of UTF-8,
// each ended by a line feed; the shades, box lines and blocks (the title's and frames' drawing,
// 0xB0 to 0xDF) read as blanks. The text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* corvo_web_screen_text() {
    static std::string text;
    text.clear();
    const corvo::DisplayModel& display = *corvo::gShown;
    for (int row = 0; row < corvo::kRows; ++row) {
        for (int column = 0; column < corvo::kColumns; ++column) {
            const uint8_t byte =
                display.cells[static_cast<std::size_t>(row * corvo::kColumns + column) * 2];
            const bool drawing = byte >= 0xB0 && byte <= 0xDF;
            text += drawing ? std::string_view(" ")
                            : corvo::cp437::EncodeUtf8(corvo::cp437::kGlyphs[byte]).View();
        }
        text += '\n';
    }
    return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE int corvo_web_key(int modifiers) {
    gKeyNames[kKeyNameBytes - 1] = '\0';
    gKeyNames[2 * kKeyNameBytes - 1] = '\0';
    const corvo::web::KeyEvent event =
        corvo::web::EventOf(gKeyNames, gKeyNames + kKeyNameBytes, modifiers);
    return static_cast<int>(corvo::gKeys.Feed(event));
}
