// Timing probe: runs the program's timed operations on the real terminal host and writes how long
// each took next to its ideal length, one "name measuredNs idealNs" line per run. The pty driver
// (pty_bench) starts it as the controlling process of a pty it reads.
// Usage: corvo_timing_probe effects RESULTS TYPED_CHARACTERS | exit RESULTS | typewriter RESULTS
// (typewriter: types without end and without music until a termination signal, for the CPU the
// pty driver reads)
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/menu.h"
#include "app/program.h"
#include "hosts/player/player_state.h"
#include "hosts/terminal/terminal.h"
#include "music/music.h"
#include "platform/host.h"
#include "platform/lifecycle.h"
#include "platform/player.h"
#include "screen/console.h"
#include "screen/effects.h"
#include "screen/fader.h"
#include "screen/images.h"
#include "screen/layout.h"

namespace {

constexpr uint64_t kNsPerMs = 1'000'000;
constexpr int kFadeRuns = 8;  // four fade-outs and four fade-ins, alternating
constexpr int kScrollerFrames = 125;
constexpr int kWipeRuns = 3;
constexpr uint64_t kFadeIdealNs = corvo::kFadeSteps * corvo::kFadeStepMs * kNsPerMs;
constexpr uint64_t kWipeIdealNs = corvo::kRadarLines * 1'000'000'000ull / corvo::kRetraceHz;
// Three fades, the goodbye hold, 63 music steps of 10 ms and the last fade.
constexpr uint64_t kExitIdealNs =
    4 * kFadeIdealNs + corvo::kGoodbyeHoldMs * kNsPerMs + 63 * corvo::kMusicFadeStepMs * kNsPerMs;
static_assert(kExitIdealNs == 5320 * kNsPerMs);

// The console's random generator, stepped backwards: the typewriter's pauses are recovered
// exactly from the seed it ends with.
constexpr uint32_t kRandomMultiplier = 134775813u;
constexpr uint32_t InverseOdd(uint32_t a) {
    uint32_t x = a;
    for (int i = 0; i < 5; ++i) x *= 2u - a * x;
    return x;
}
constexpr uint32_t kRandomInverse = InverseOdd(kRandomMultiplier);
static_assert(kRandomMultiplier * kRandomInverse == 1u);

FILE* gResults = nullptr;
uint64_t gExitStartNs = 0;
bool gMusicPlaying = false;

void Record(const char* name, uint64_t measuredNs, uint64_t idealNs) {
    std::fprintf(gResults, "%s %llu %llu\n", name, static_cast<unsigned long long>(measuredNs),
                 static_cast<unsigned long long>(idealNs));
    std::fflush(gResults);
}

// Music through whatever SDL driver the environment names, so the audio thread runs beside the
// waits as it does in the program. Records whether it plays.
void StartMusicQuietly() {
    // PlayerInit stands between the wipe's last line and the device list.
    const uint64_t initStart = corvo::host::NowNs();
    corvo::PlayerInit();
    Record(corvo::DevicesPresent()[corvo::kDeviceSoundBlaster] ? "player-init-output"
                                                               : "player-init-none",
           corvo::host::NowNs() - initStart, 1);
    uint16_t status = 0;
    corvo::SetVolumes(255, 255, 255, 255);
    corvo::PlayModule(status, corvo::kDeviceSoundBlaster, corvo::kMusicRateHz, 0,
                      corvo::kEndModeLoop, corvo::kModuleFileName);
    gMusicPlaying = corvo::player::PlayerOutputOpen();
    Record("music", gMusicPlaying ? 1 : 0, 1);
}

void Prepare(bool music) {
    corvo::terminal::Open();
    corvo::SetCtrlBreakCheck(false);
    corvo::SetForeground(7);
    corvo::SetCursorVisible(0);
    corvo::SaveDisplayState();
    if (music) StartMusicQuietly();
}

void MeasureFades() {
    corvo::ShowScreenImage(corvo::kMenuScreen);
    for (int run = 0; run < kFadeRuns; ++run) {
        const uint64_t start = corvo::host::NowNs();
        if (run % 2 == 0) {
            corvo::FadeOut();
        } else {
            corvo::FadeIn();
        }
        Record(run % 2 == 0 ? "fade-out" : "fade-in", corvo::host::NowNs() - start, kFadeIdealNs);
    }
}

// A text of 250 characters to type.
corvo::ShortText TypedText() {
    std::string line;
    constexpr std::string_view kWords = "How many years have you done computer drawing? ";
    while (line.size() < 250) line += kWords;
    line.resize(250);
    return corvo::MakeShortText(line);
}

// Types texts of 250 characters until about `characters` have been typed; each run's ideal is
// the sum of the pauses it drew (the random part recovered from the final seed) and 30 ms each.
void MeasureTypewriter(int characters) {
    const corvo::ShortText text = TypedText();
    corvo::ShowScreenImage(corvo::kQuestionnaireScreen);
    for (int typed = 0; typed < characters; typed += text.length) {
        corvo::MoveCursor(1, 6);
        const uint64_t start = corvo::host::NowNs();
        corvo::TypeOut(text);
        const uint64_t measured = corvo::host::NowNs() - start;
        uint32_t seed = corvo::RandomSeed();
        uint64_t idealMs = 0;
        for (int i = 0; i < text.length; ++i) {
            idealMs +=
                ((static_cast<uint64_t>(seed) * corvo::kTypeRandomMs) >> 32) + corvo::kTypeFixedMs;
            seed = (seed - 1u) * kRandomInverse;
        }
        Record("typewriter", measured, idealMs * kNsPerMs);
        Record("typewriter-chars", text.length, 1);
    }
}

// The menu's frame loop as RoleMenu runs it, with the credits window drawn on row 2 each frame.
void MeasureScroller() {
    corvo::ShowScreenImage(corvo::kMenuScreen);
    std::string credits(corvo::kScrollerWidth, ' ');
    credits += corvo::kCreditsCoder;
    credits += corvo::kCreditsGreets;
    credits += corvo::kCreditsClosing;
    credits += ' ';
    const uint64_t start = corvo::host::NowNs();
    for (int frame = 0; frame < kScrollerFrames; ++frame) {
        const std::size_t position = static_cast<std::size_t>(frame) % credits.size();
        corvo::MoveCursor(corvo::kScrollerColumn, corvo::kScrollerRow);
        corvo::WriteText(std::string_view(credits).substr(position, corvo::kScrollerWidth));
        corvo::CreditsScroller();
        corvo::KeyWaiting();
    }
    Record("scroller", corvo::host::NowNs() - start,
           kScrollerFrames * corvo::kScrollerFrameMs * kNsPerMs);
}

void MeasureWipes() {
    for (int run = 0; run < kWipeRuns; ++run) {
        corvo::ShowScreenImage(corvo::kTitleScreen);
        const uint64_t start = corvo::host::NowNs();
        corvo::RadarWipe();
        Record("radar-wipe", corvo::host::NowNs() - start, kWipeIdealNs);
    }
}

void RecordExit() {
    Record(gMusicPlaying ? "exit-sequence-music" : "exit-sequence-silent",
           corvo::host::NowNs() - gExitStartNs, kExitIdealNs);
}

}  // namespace

int main(int argc, char** argv) {
    const bool effects = argc == 4 && std::strcmp(argv[1], "effects") == 0;
    const bool exitRun = argc == 3 && std::strcmp(argv[1], "exit") == 0;
    const bool typewriter = argc == 3 && std::strcmp(argv[1], "typewriter") == 0;
    if (!effects && !exitRun && !typewriter) {
        std::fprintf(stderr,
                     "usage: corvo_timing_probe effects RESULTS TYPED_CHARACTERS | exit RESULTS | "
                     "typewriter RESULTS\n");
        return 2;
    }
    gResults = std::fopen(argv[2], "a");
    if (gResults == nullptr) {
        std::fprintf(stderr, "%s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    Prepare(!typewriter);
    if (typewriter) {
        const corvo::ShortText text = TypedText();
        corvo::ShowScreenImage(corvo::kQuestionnaireScreen);
        for (;;) {
            corvo::MoveCursor(1, 6);
            corvo::TypeOut(text);
        }
    }
    if (exitRun) {
        // The exit sequence ends the program: its end is taken in an end hook.
        corvo::ShowScreenImage(corvo::kMenuScreen);
        corvo::lifecycle::AddEndHook(RecordExit);
        gExitStartNs = corvo::host::NowNs();
        corvo::ExitSequence();
    }
    MeasureFades();
    MeasureTypewriter(std::atoi(argv[3]));
    MeasureScroller();
    MeasureWipes();
    // The player's stop, which the exit sequence waits for between its music steps and its
    // last fade.
    const uint64_t stopStart = corvo::host::NowNs();
    corvo::StopMusic();
    Record("stop-music", corvo::host::NowNs() - stopStart, 1);
    corvo::host::EndProgram(0);
}
