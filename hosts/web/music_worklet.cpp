// The player's render path inside the page's AudioWorklet: the module loaded into one
// library instance by the native player's renderer, mixed at the channel volumes and shaped by
// the device's character, block by block as the worklet asks. The samples are the native
// player's 16-bit ones, handed to the worklet as floats.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "hosts/module/mod_file.h"
#include "hosts/module/output_character.h"
#include "hosts/module/renderer.h"
#include "platform/player.h"

namespace corvo::player {
namespace {

constexpr float kVolumeScale = 256.0f;
constexpr float kSampleScale = 32768.0f;

std::unique_ptr<ModuleRenderer> gRenderer;
std::optional<OutputShaper> gShaper;
uint32_t gVolumes = 0xFFFFFFFFu;
std::vector<uint8_t> gFile;
std::vector<float> gMix;
std::vector<int16_t> gSamples;
std::vector<float> gOut;

}  // namespace
}  // namespace corvo::player

using namespace corvo::player;

// Room for the module's bytes, which the worklet copies in before it loads them.
extern "C" EMSCRIPTEN_KEEPALIVE uint8_t* corvo_music_file(int bytes) {
    gFile.assign(static_cast<std::size_t>(bytes), 0);
    return gFile.data();
}

// Loads the bytes at corvo_music_file for the rate and device: PlayModule's status.
extern "C" EMSCRIPTEN_KEEPALIVE int corvo_music_load(int rateHz, int loop, int pcSpeaker) {
    gRenderer.reset();
    LoadedModule loaded = LoadModule(gFile, rateHz, loop != 0);
    gFile.clear();
    if (loaded.result == LoadResult::kNoMemory) return corvo::kPlayStatusNoMemory;
    if (loaded.result != LoadResult::kLoaded) return corvo::kPlayStatusFileError;
    gRenderer = std::move(loaded.renderer);
    gShaper.emplace(pcSpeaker != 0 ? OutputCharacter::kPcSpeaker : OutputCharacter::kSoundBlaster,
                    rateHz);
    return corvo::kPlayStatusPlaying;
}

extern "C" EMSCRIPTEN_KEEPALIVE void corvo_music_volumes(uint32_t packed) { gVolumes = packed; }

// The next frames as floats (silence before a load); the 16-bit samples they came from stay at
// corvo_music_samples until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE float* corvo_music_render(int frames) {
    const auto count = static_cast<std::size_t>(frames);
    gMix.assign(count, 0.0f);
    gSamples.assign(count, 0);
    gOut.assign(count, 0.0f);
    if (!gRenderer) return gOut.data();
    std::array<float, kModChannels> gains{};
    for (int channel = 0; channel < kModChannels; ++channel) {
        gains[static_cast<std::size_t>(channel)] =
            static_cast<float>(gVolumes >> (8 * channel) & 0xFF) / kVolumeScale;
    }
    gRenderer->Render(gShaper->Balanced(gains), gMix);
    gShaper->Shape(gMix, gSamples);
    for (std::size_t i = 0; i < count; ++i)
        gOut[i] = static_cast<float>(gSamples[i]) / kSampleScale;
    return gOut.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE int16_t* corvo_music_samples() { return gSamples.data(); }
