// The rasterizer's cost: CPU time to draw one whole 720 x 400 frame of each built-in screen and
// of a screen of random cells (every glyph, blink and the cursor), against the 70 Hz period in
// which the window must show a change.
// Usage: raster_bench [FRAMES]   (frames drawn per screen, default 2000)

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "hosts/raster/raster.h"
#include "screen/images.h"

namespace {

namespace raster = corvo::raster;

constexpr double kPeriodMs = 1000.0 / raster::kRefreshHz;
constexpr double kTargetRatio = 0.1;

// Every frame's pixels are read into this, so that none can be left undrawn.
volatile uint32_t gSink = 0;

double CpuSeconds() {
    timespec now{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) {
        std::perror("raster_bench: clock_gettime");
        std::exit(1);
    }
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void Measure(const std::string& name, const corvo::DisplayModel& display, int frames) {
    std::vector<uint32_t> pixels(raster::kFramePixels);
    const double start = CpuSeconds();
    for (int frame = 0; frame < frames; ++frame) {
        raster::RasterizeFrame(display, raster::PhaseAtFrame(static_cast<uint64_t>(frame)),
                               pixels.data());
        gSink = pixels[static_cast<std::size_t>(frame) % pixels.size()];
    }
    const double ms = (CpuSeconds() - start) * 1000.0 / frames;
    const double ratio = ms / kPeriodMs;
    std::printf(
        "| rasterizer | one 720 x 400 frame of %s (mean of %d) | 70 Hz period %.3f ms "
        "| %.3f ms CPU | %.4f | < %.1f | %s |\n",
        name.c_str(), frames, kPeriodMs, ms, ratio, kTargetRatio,
        ratio < kTargetRatio ? "met" : "not met");
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (frames <= 0) {
        std::fprintf(stderr, "usage: raster_bench [FRAMES]\n");
        return 2;
    }
    struct Screen {
        const char* name;
        const corvo::ScreenImage& image;
    };
    const Screen screens[] = {{"the title", corvo::kTitleScreen},
                              {"the menu", corvo::kMenuScreen},
                              {"the questionnaire", corvo::kQuestionnaireScreen},
                              {"the goodbye screen", corvo::kGoodbyeScreen}};
    corvo::DisplayModel display{};
    for (const Screen& screen : screens) {
        display = corvo::raster::PreviewDisplay(screen.image);
        Measure(screen.name, display, frames);
    }
    std::mt19937 random(1994);
    for (auto& byte : display.cells) byte = static_cast<uint8_t>(random());
    display.cursorStart = 6;
    display.cursorEnd = 7;
    display.cursorColumn = 40;
    display.cursorRow = 12;
    Measure("random cells, blinking, with the cursor", display, frames);
    return 0;
}
