// Loading a module into one library instance, rendering it ahead and handing the samples out
// with their gain.
#include "hosts/module/renderer.h"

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
    static std::ostream silent(nullptr);
    return silent;
}

constexpr int32_t kRepeatForever = -1;
constexpr int32_t kRepeatNever = 0;

}  // namespace

ModuleRenderer::ModuleRenderer(std::unique_ptr<openmpt::module_ext> module, int32_t rateHz)
    : module_(std::move(module)),
      interactive_(static_cast<openmpt::ext::interactive*>(
          module_->get_interface(openmpt::ext::interactive_id))),
      rateHz_(rateHz),
      ahead_(kAheadFrames, 0.0f) {}

ModuleRenderer::~ModuleRenderer() = default;

void ModuleRenderer::RenderAhead() {
    const std::size_t got = module_->read(rateHz_, kAheadFrames, ahead_.data());
    std::fill(ahead_.begin() + static_cast<std::ptrdiff_t>(got), ahead_.end(), 0.0f);
    nextFrame_ = 0;
}

// The channels' volumes in the library, relative to the loudest; all 1 (the library's own full
// mix, untouched) when the four are equal. Set only when they change; at silence they stay as
// they are, so a fade to 0 and back keeps a device's balance.
void ModuleRenderer::SetChannelShares(const std::array<float, kModChannels>& gains, float loudest) {
    if (loudest <= 0.0f) return;
    for (int channel = 0; channel < kModChannels; ++channel) {
        const float share = gains[channel] / loudest;
        if (share == shares_[channel]) continue;
        interactive_->set_channel_volume(channel, share);
        shares_[channel] = share;
    }
}

void ModuleRenderer::Render(const std::array<float, kModChannels>& gains, std::span<float> out) {
    const float gain = *std::max_element(gains.begin(), gains.end());
    SetChannelShares(gains, gain);
    for (std::size_t done = 0; done < out.size();) {
        if (nextFrame_ == kAheadFrames) RenderAhead();
        const std::size_t frames = std::min(kAheadFrames - nextFrame_, out.size() - done);
        const float* samples = ahead_.data() + nextFrame_;
        float* mix = out.data() + done;
        for (std::size_t i = 0; i < frames; ++i) mix[i] = gain * samples[i];
        nextFrame_ += frames;
        done += frames;
    }
}

double ModuleRenderer::SongSeconds() const { return module_->get_duration_seconds(); }

LoadedModule LoadModule(std::span<const uint8_t> file, int32_t rateHz, bool loop) {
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
    if (file.size() < *promised) {
        loaded.failure = "module shorter than its header promises";
        return loaded;
    }
    if (rateHz < kMinRateHz || rateHz > kMaxRateHz) {
        loaded.failure = "output rate outside the rendered range";
        return loaded;
    }
    try {
        std::vector<uint8_t> restarting(file.begin(), file.end());
        RestartAtFirstPosition(restarting);
        auto module =
            std::make_unique<openmpt::module_ext>(restarting.data(), restarting.size(), SilentLog(),
                                                  std::map<std::string, std::string>{});
        if (module->get_num_channels() != kModChannels) {
            loaded.failure = "openmpt::module: not 4 channels";
            return loaded;
        }
        if (module->get_interface(openmpt::ext::interactive_id) == nullptr) {
            loaded.failure = "openmpt::module_ext::get_interface(interactive): none";
            return loaded;
        }
        module->set_repeat_count(loop ? kRepeatForever : kRepeatNever);
        loaded.renderer = std::make_unique<ModuleRenderer>(std::move(module), rateHz);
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
