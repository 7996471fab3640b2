// Benchmark: the bytes the renderer writes for a whole fade (64 steps, every DAC register one
// step darker each time) over the built-in screens and a screen of random colour runs, against
// its own full redraw and a plain redraw with a complete SGR per cell; and the time per frame.
// Usage: terminal_bytes_bench
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "platform/terminal/cp437.h"
#include "platform/terminal/renderer.h"
#include "screen/images.h"

namespace {

using corvo::DisplayModel;
using corvo::terminal::ColourDepth;
using corvo::terminal::Renderer;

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

void Measure(const char* name, DisplayModel model, ColourDepth depth) {
    Renderer renderer(depth);
    std::string frame;
    renderer.Render(model, frame);
    const std::size_t fullBytes = frame.size();
    const std::size_t plainBytes = PlainRedrawBytes(model);
    std::size_t firstStepBytes = 0;
    std::size_t fadeBytes = 0;
    std::size_t largestStepBytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < kFadeSteps; ++step) {
        for (corvo::DacRegister& dac : model.dac) {
            if (dac.red > 0) --dac.red;
            if (dac.green > 0) --dac.green;
            if (dac.blue > 0) --dac.blue;
        }
        frame.clear();
        renderer.Render(model, frame);
        if (step == 0) firstStepBytes = frame.size();
        fadeBytes += frame.size();
        if (frame.size() > largestStepBytes) largestStepBytes = frame.size();
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const double microsPerFrame =
        std::chrono::duration<double, std::micro>(elapsed).count() / kFadeSteps;
    std::printf(
        "%-14s %-9s full %6zu  plain %6zu  first step %6zu  largest step %6zu  "
        "fade %8zu  %.1f us/frame\n",
        name, depth == ColourDepth::kTrueColour ? "24-bit" : "256", fullBytes, plainBytes,
        firstStepBytes, largestStepBytes, fadeBytes, microsPerFrame);
}

}  // namespace

int main() {
    std::printf(
        "Bytes written per frame (a fade is %d steps; plain: a complete 24-bit SGR per cell)\n",
        kFadeSteps);
    for (ColourDepth depth : {ColourDepth::kTrueColour, ColourDepth::kXterm256}) {
        Measure("random runs", RandomRuns(), depth);
        Measure("title", WithImage(corvo::kTitleScreen), depth);
        Measure("menu", WithImage(corvo::kMenuScreen), depth);
        Measure("questionnaire", WithImage(corvo::kQuestionnaireScreen), depth);
        Measure("goodbye", WithImage(corvo::kGoodbyeScreen), depth);
    }
}
