// The browser tests' probe, built for WebAssembly beside the site: the built-in screens through
// the rasterizer as RGBA pixels, and a browser key through the page's translator as PC key
// bytes, for a test page to put on a canvas and to record.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <vector>

#include "hosts/raster/raster.h"
#include "hosts/web/key_translator.h"
#include "platform/display.h"
#include "screen/images.h"

namespace {

constexpr int kKeyNameBytes = 32;
constexpr std::array<const corvo::ScreenImage*, 4> kScreens = {
    &corvo::kTitleScreen, &corvo::kMenuScreen, &corvo::kQuestionnaireScreen,
    &corvo::kGoodbyeScreen};

std::vector<uint8_t> gRgba(corvo::raster::kFramePixels * 4);
char gKeyNames[2 * kKeyNameBytes] = {};
// The bytes of the last key: a count, then the bytes.
std::array<uint8_t, 8> gKeyBytes{};

}  // namespace

// The screen (0 title, 1 menu, 2 questionnaire, 3 goodbye) as the program shows it: the
// start-up palette, the cursor hidden.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* corvo_probe_screen(int screen) {
    corvo::DisplayModel display{};
    display.cells = *kScreens.at(static_cast<std::size_t>(screen));
    display.dac = corvo::kVgaPalette;
    display.cursorStart = 0x20;
    std::vector<uint32_t> pixels(corvo::raster::kFramePixels);
    corvo::raster::RasterizeFrame(display, corvo::raster::Phase{}, pixels.data());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        gRgba[i * 4] = static_cast<uint8_t>(pixels[i] >> 16);
        gRgba[i * 4 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        gRgba[i * 4 + 2] = static_cast<uint8_t>(pixels[i]);
        gRgba[i * 4 + 3] = 0xFF;
    }
    return gRgba.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE char* corvo_probe_key_names() { return gKeyNames; }

// The key named at corvo_probe_key_names with the page's modifier bits: the translator's use,
// the bytes at corvo_probe_key_bytes.
extern "C" EMSCRIPTEN_KEEPALIVE int corvo_probe_key(int modifiers) {
    corvo::web::KeyTranslator keys;
    const corvo::web::KeyEvent event =
        corvo::web::EventOf(gKeyNames, gKeyNames + kKeyNameBytes, modifiers);
    const int use = static_cast<int>(keys.Feed(event));
    gKeyBytes.fill(0);
    while (keys.KeyWaiting() && gKeyBytes[0] + 1u < gKeyBytes.size()) {
        gKeyBytes[++gKeyBytes[0]] = keys.PopKey();
    }
    return use;
}

extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* corvo_probe_key_bytes() { return gKeyBytes.data(); }
