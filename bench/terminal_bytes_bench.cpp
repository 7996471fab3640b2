// Benchmark: the bytes the renderer writes against a renderer that redraws every cell with its
// colours each frame, for the same frames in the same run: the whole Esc path of the program
// driven on the virtual-clock host (every presented frame fed to both), and whole fades over the
// built-in screens and a screen of random colour runs. Every fade step is also replayed into a
// virtual terminal and priced independently (bench/fewest_paint.h): the renderer's bytes against
// the fewest found for the same change. Prints markdown table rows.
// Usage: terminal_bytes_bench [ESC_AFTER_SECONDS]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "app/program.h"
#include "bench/fewest_paint.h"
#include "hosts/terminal/renderer.h"
#include "hosts/test/recording_player.h"
#include "hosts/test/test_host.h"
#include "hosts/text/cp437.h"
#include "screen/console.h"
#include "screen/images.h"
#include "tests/support/program_state.h"

namespace {

using corvo::DisplayModel;
using corvo::terminal::ColourDepth;
using corvo::terminal::Renderer;
using corvo::terminal::testing::VirtualTerminal;

constexpr int kFadeSteps = 64;

DisplayModel WithImage(const corvo::ScreenImage& image) {
    DisplayModel model{};
    model.cells = image;
    model.dac = corvo::kVgaPalette;
    model.cursorStart = 0x20;
    return model;
}

DisplayModel RandomRuns() {
    DisplayModel model = WithImage({});
    std::mt19937 random(7);
    int cell = 0;
    while (cell < corvo::kColumns * corvo::kRows) {
        const auto attribute = static_cast<uint8_t>(random() % 128);
        const int run = 1 + static_cast<int>(random() % 12);
        for (int k = 0; k < run && cell < corvo::kColumns * corvo::kRows; ++k, ++cell) {
            model.cells[cell * 2] = static_cast<uint8_t>(176 + random() % 48);
            model.cells[cell * 2 + 1] = attribute;
        }
    }
    return model;
}

// A move per row, then "ESC[0;38;2;r;g;b;48;2;r;g;bm" and the glyph for every cell.
std::size_t PlainRedrawBytes(const DisplayModel& model) {
    std::size_t bytes = 0;
    char sgr[64];
    for (int row = 0; row < corvo::kRows; ++row) {
        bytes += static_cast<std::size_t>(std::snprintf(sgr, sizeof sgr, "\x1b[%d;1H", row + 1));
        for (int column = 0; column < corvo::kColumns; ++column) {
            const int offset = (row * corvo::kColumns + column) * 2;
            const uint8_t attribute = model.cells[offset + 1];
            const auto fg = model.dac[corvo::kAttributeMap[attribute & 15]];
            const auto bg = model.dac[corvo::kAttributeMap[(attribute >> 4) & 7]];
            using corvo::terminal::ExpandDac;
            bytes += static_cast<std::size_t>(
                std::snprintf(sgr, sizeof sgr, "\x1b[0;38;2;%d;%d;%d;48;2;%d;%d;%dm",
                              ExpandDac(fg.red), ExpandDac(fg.green), ExpandDac(fg.blue),
                              ExpandDac(bg.red), ExpandDac(bg.green), ExpandDac(bg.blue)));
            bytes += corvo::cp437::kUtf8Glyphs[model.cells[offset]].length;
        }
    }
    return bytes;
}

void Row(const std::string& measure, double realBytes, double plainBytes, bool withTarget) {
    const double ratio = realBytes / plainBytes;
    std::printf("| terminal output | %s | full redraw %.0f B | %.0f B | %.4f | %s | %s |\n",
                measure.c_str(), plainBytes, realBytes, ratio, withTarget ? "< 0.25" : "-",
                withTarget ? (ratio < 0.25 ? "met" : "MISSED") : "-");
}

void FewestRow(const std::string& measure, double realBytes, double fewestBytes) {
    const double ratio = realBytes / fewestBytes;
    std::printf(
        "| terminal output | %s | fewest found %.0f B | %.0f B | %.3f x | <= 1.1 x | %s |\n",
        measure.c_str(), fewestBytes, realBytes, ratio, ratio <= 1.1 ? "met" : "MISSED");
}

// Replays each frame into a virtual terminal and prices the change it made independently.
struct Replayed {
    VirtualTerminal vt{corvo::kColumns, corvo::kRows};
    // The fewest bytes found for the change the frame makes.
    std::size_t Replay(const std::string& frame) {
        const corvo::bench::ScreenState before = corvo::bench::StateOf(vt);
        vt.Replay(frame);
        if (!vt.Faults().empty()) {
            std::fprintf(stderr, "terminal_bytes_bench: the replay failed: %s\n",
                         vt.Faults().front().c_str());
            std::exit(1);
        }
        return corvo::bench::FewestPaintBytes(before, corvo::bench::StateOf(vt));
    }
};

// A whole fade-out of the model: the bytes of its 64 steps, by the renderer and by the plain
// redraw, after a first full frame.
void MeasureFade(const char* name, DisplayModel model) {
    Renderer renderer(ColourDepth::kTrueColour);
    std::string frame;
    renderer.Render(model, frame);
    Replayed replayed;
    replayed.Replay(frame);
    std::size_t fadeBytes = 0;
    std::size_t plainBytes = 0;
    std::size_t fewestBytes = 0;
    for (int step = 0; step < kFadeSteps; ++step) {
        for (corvo::DacRegister& dac : model.dac) {
            if (dac.red > 0) --dac.red;
            if (dac.green > 0) --dac.green;
            if (dac.blue > 0) --dac.blue;
        }
        frame.clear();
        renderer.Render(model, frame);
        fadeBytes += frame.size();
        plainBytes += PlainRedrawBytes(model);
        fewestBytes += replayed.Replay(frame);
    }
    Row(std::string("fade step over ") + name + " (mean of 64)",
        static_cast<double>(fadeBytes) / kFadeSteps, static_cast<double>(plainBytes) / kFadeSteps,
        true);
    FewestRow(std::string("fade step over ") + name + ", against the fewest found (mean of 64)",
              static_cast<double>(fadeBytes) / kFadeSteps,
              static_cast<double>(fewestBytes) / kFadeSteps);
}

// Every frame the program presents on its way, fed to both renderers.
struct PathCount {
    Renderer renderer{ColourDepth::kTrueColour};
    std::string frame;
    DisplayModel previous{};
    bool first = true;
    int frames = 0;
    int fadeSteps = 0;
    double fadeBytes = 0;
    double fadePlainBytes = 0;
    double fadeFewestBytes = 0;
    Replayed replayed;
    double bytes = 0;
    double plainBytes = 0;
    double seconds = 0;

    void Present(const DisplayModel& model, uint64_t atNs) {
        frame.clear();
        renderer.Render(model, frame);
        const auto plain = static_cast<double>(PlainRedrawBytes(model));
        bytes += static_cast<double>(frame.size());
        plainBytes += plain;
        const auto fewest = static_cast<double>(replayed.Replay(frame));
        // A fade step: the palette moved and nothing else did.
        if (!first && model.cells == previous.cells && model.dac != previous.dac) {
            ++fadeSteps;
            fadeBytes += static_cast<double>(frame.size());
            fadePlainBytes += plain;
            fadeFewestBytes += fewest;
        }
        previous = model;
        first = false;
        ++frames;
        seconds = static_cast<double>(atNs) / 1e9;
    }
};

PathCount gPath;

// Runs the program from the start to its end on the virtual clock: the device key, the menu
// until Esc arrives at escAtNs, the exit sequence.
void MeasurePath(std::string_view deviceKey, uint64_t escAtNs, const std::string& what) {
    corvo::testsupport::ResetProgram();
    gPath = PathCount{};
    corvo::testhost::OnPresent(
        [](const DisplayModel& model, uint64_t atNs) { gPath.Present(model, atNs); });
    corvo::testhost::TypeKeys(deviceKey);
    corvo::testhost::TypeKeysAt(escAtNs, "\x1b");
    const int exitCode = corvo::testhost::RunToEnd(corvo::RunProgram);
    if (exitCode != 0) {
        std::fprintf(stderr, "terminal_bytes_bench: the program ended with %d\n", exitCode);
        std::exit(1);
    }
    char measure[200];
    std::snprintf(measure, sizeof measure, "%s: fade step (mean of %d in the path)", what.c_str(),
                  gPath.fadeSteps);
    Row(measure, gPath.fadeBytes / gPath.fadeSteps, gPath.fadePlainBytes / gPath.fadeSteps, true);
    std::snprintf(measure, sizeof measure, "%s: fade step against the fewest found (mean of %d)",
                  what.c_str(), gPath.fadeSteps);
    FewestRow(measure, gPath.fadeBytes / gPath.fadeSteps, gPath.fadeFewestBytes / gPath.fadeSteps);
    std::snprintf(measure, sizeof measure, "%s: whole path, %d frames over %.1f s", what.c_str(),
                  gPath.frames, gPath.seconds);
    Row(measure, gPath.bytes, gPath.plainBytes, false);
}

}  // namespace

int main(int argc, char** argv) {
    const double escAfterSeconds = argc > 1 ? std::strtod(argv[1], nullptr) : 10.0;
    if (escAfterSeconds <= 0) {
        std::fprintf(stderr, "usage: terminal_bytes_bench [ESC_AFTER_SECONDS]\n");
        return 2;
    }
    const auto escAtNs = static_cast<uint64_t>(escAfterSeconds * 1e9);
    char what[120];
    std::snprintf(what, sizeof what, "Esc path with title (\"h\", Esc at %.0f s)", escAfterSeconds);
    MeasurePath("h", escAtNs, what);
    std::snprintf(what, sizeof what, "Esc path, no sound (\"p\", Esc at %.0f s)", escAfterSeconds);
    MeasurePath("p", escAtNs, what);
    MeasureFade("the title", WithImage(corvo::kTitleScreen));
    MeasureFade("the menu", WithImage(corvo::kMenuScreen));
    MeasureFade("the questionnaire", WithImage(corvo::kQuestionnaireScreen));
    MeasureFade("the goodbye screen", WithImage(corvo::kGoodbyeScreen));
    MeasureFade("random colour runs", RandomRuns());
}
