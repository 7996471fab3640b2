// Fuzzes the player's module-loading path: the header's length check and the library load, then
// a little rendering of whatever loaded. Every input must give a status, never a crash or a leak,
// and a loaded module must render finite samples.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <libopenmpt/libopenmpt.hpp>
#include <span>

#include "hosts/module/mod_file.h"
#include "hosts/module/renderer.h"

namespace {

constexpr int32_t kRateHz = 10000;  // the rate the program plays at
constexpr std::size_t kRenderSamples = 2048;

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> file(data, size);
    const bool loop = size % 2 == 0;
    auto loaded = corvo::player::LoadModule(file, kRateHz, loop);
    switch (loaded.result) {
        case corvo::player::LoadResult::kLoaded: {
            Require(loaded.renderer != nullptr);
            const auto promised = corvo::player::PromisedModuleBytes(file);
            Require(promised.has_value() && *promised <= size);
            static std::array<float, kRenderSamples> samples;
            try {
                loaded.renderer->Render({1.0f, 1.0f, 1.0f, 1.0f}, samples);
            } catch (const openmpt::exception&) {
                return 0;  // the audio callback turns this into silence
            }
            for (float sample : samples) Require(std::isfinite(sample));
            break;
        }
        case corvo::player::LoadResult::kInvalid:
        case corvo::player::LoadResult::kNoMemory:
            Require(loaded.renderer == nullptr && !loaded.failure.empty());
            break;
    }
    return 0;
}
