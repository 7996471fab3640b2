// Loading a module into four library instances, one sounding channel each, rendering them ahead
// and mixing them with their gains.
#include "hosts/player/renderer.h"

#include <algorithm>
#include <cstddef>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <map>
#include <new>
#include <ostream>

namespace corvo::player {
namespace {

// The library reports to a log stream; the player never prints, so it gets a stream that
// drops everything.
std::ostream& SilentLog() {
    // A stream built on a null buffer starts with its bad bit set, so whatever is written to it is
    // dropped. As a function static it is made once, on first use, and lasts to the program's end.
    static std::ostream silent(nullptr);
    return silent;
}

constexpr int32_t kRepeatForever = -1;
constexpr int32_t kRepeatNever = 0;

}  // namespace

ModuleRenderer::ModuleRenderer(
    std::array<std::unique_ptr<openmpt::module_ext>, kModChannels> channels, int32_t rateHz)
    : channels_(std::move(channels)), rateHz_(rateHz) {
    // The blocks get their full size here, and nextFrame_ starts at kAheadFrames, so they count as
    // used up: the first Render call runs the library before it mixes anything.
    for (auto& samples : ahead_) samples.assign(kAheadFrames, 0.0f);
}

// Defined here because the header only declares module_ext, and destroying the unique_ptrs needs
// the complete type.
ModuleRenderer::~ModuleRenderer() = default;

void ModuleRenderer::RenderAhead() {
    for (int channel = 0; channel < kModChannels; ++channel) {
        auto& samples = ahead_[channel];
        const std::size_t got = channels_[channel]->read(rateHz_, kAheadFrames, samples.data());
        // Near the song's end read returns fewer frames than asked, in the end 0. Without this
        // fill, the rest of the block would repeat samples of the block before.
        std::fill(samples.begin() + static_cast<std::ptrdiff_t>(got), samples.end(), 0.0f);
    }
    nextFrame_ = 0;
}

// Mixes in runs that end where the held block or out does. With 1,000 frames a call, the fifth
// call starts at frame 4,000: it mixes the last 96 held frames, renders a new block and takes 904
// from it. An empty out changes nothing.
void ModuleRenderer::Render(const std::array<float, kModChannels>& gains, std::span<float> out) {
    for (std::size_t done = 0; done < out.size();) {
        if (nextFrame_ == kAheadFrames) RenderAhead();
        const std::size_t frames = std::min(kAheadFrames - nextFrame_, out.size() - done);
        float* mix = out.data() + done;
        std::fill(mix, mix + frames, 0.0f);
        for (int channel = 0; channel < kModChannels; ++channel) {
            const float* samples = ahead_[channel].data() + nextFrame_;
            const float gain = gains[channel];
            for (std::size_t i = 0; i < frames; ++i) mix[i] += gain * samples[i];
        }
        nextFrame_ += frames;
        done += frames;
    }
}

double ModuleRenderer::SongSeconds() const { return channels_[0]->get_duration_seconds(); }

LoadedModule LoadModule(std::span<const uint8_t> file, int32_t rateHz, bool loop) {
    // The result starts as kInvalid, so a refusal below that sets only the failure text reports
    // that.
    LoadedModule loaded;
    if (file.size() > kMaxModuleFileBytes) {
        loaded.result = LoadResult::kNoMemory;
        loaded.failure = "module larger than the player's limit";
        return loaded;
    }
    const auto promised = PromisedModuleBytes(file);
    if (!promised) {
        loaded.failure = "not a 4-channel M.K. module";
        return loaded;
    }
    // Only a shorter file is refused; bytes past the promised size are let through.
    if (file.size() < *promised) {
        loaded.failure = "module shorter than its header promises";
        return loaded;
    }
    if (rateHz < kMinRateHz || rateHz > kMaxRateHz) {
        loaded.failure = "output rate outside the rendered range";
        return loaded;
    }
    try {
        // The caller's bytes are read-only, so the restart change goes into a copy, from which all
        // four instances load.
        std::vector<uint8_t> restarting(file.begin(), file.end());
        RestartAtFirstPosition(restarting);
        std::array<std::unique_ptr<openmpt::module_ext>, kModChannels> channels;
        for (int channel = 0; channel < kModChannels; ++channel) {
            auto module = std::make_unique<openmpt::module_ext>(
                restarting.data(), restarting.size(), SilentLog(),
                std::map<std::string, std::string>{});
            if (module->get_num_channels() != kModChannels) {
                loaded.failure = "openmpt::module: not 4 channels";
                return loaded;
            }
            auto* interactive = static_cast<openmpt::ext::interactive*>(
                module->get_interface(openmpt::ext::interactive_id));
            if (interactive == nullptr) {
                loaded.failure = "openmpt::module_ext::get_interface(interactive): none";
                return loaded;
            }
            for (int other = 0; other < kModChannels; ++other) {
                // For channel 2 this mutes 0, 1 and 3.
                interactive->set_channel_mute_status(other, other != channel);
            }
            module->set_repeat_count(loop ? kRepeatForever : kRepeatNever);
            channels[channel] = std::move(module);
        }
        loaded.renderer = std::make_unique<ModuleRenderer>(std::move(channels), rateHz);
        // Set only once the renderer exists, so kLoaded always comes with one.
        loaded.result = LoadResult::kLoaded;
    } catch (const std::bad_alloc&) {
        loaded.result = LoadResult::kNoMemory;
        loaded.failure = "openmpt::module: out of memory";
    } catch (const openmpt::exception& error) {
        loaded.failure = std::string("openmpt::module: ") + error.what();
    }
    return loaded;
}

}  // namespace corvo::player
