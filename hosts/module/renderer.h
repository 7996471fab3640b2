// The player's render path: a loaded module rendered to mono samples at the output rate with a
// gain per channel. The audio callback drives it, and so can a test, faster than real time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "hosts/module/mod_file.h"

namespace openmpt {
class module_ext;
namespace ext {
class interactive;
}
}  // namespace openmpt

namespace corvo::player {

// The largest module file the player takes on.
constexpr std::size_t kMaxModuleFileBytes = 4 * 1024 * 1024;

// The output rates the library renders faithfully.
constexpr int32_t kMinRateHz = 8000;
constexpr int32_t kMaxRateHz = 48000;

// One library instance renders the whole mix ahead, unscaled, in blocks of kAheadFrames; the
// gain is applied here when Render hands samples out. The library's own volumes round to whole
// 64ths and take effect only at its next tick (up to 20 ms later), which makes a 63-step fade
// audibly coarse; our gain is exact and takes effect at the first sample of the next Render.
// Rendering ahead lets the library run less than once a second instead of at every audio
// callback (each run after a sleep starts on cold caches and costs many times a hot one).
//
// The program sets the four channels to one level together; for the Sound Blaster the gains are
// then equal, the gain is that level and the mix is the library's own, exactly. The PC speaker
// mixes the channels in a balance of its own (OutputShaper::Balanced): unequal gains. The
// loudest sets the gain, exact at every sample, and the library's channel volumes carry the
// others relative to it, in its 64ths (within 0.07 dB), from the next block rendered ahead. A
// fade keeps the ratios, so only the exact gain moves.
class ModuleRenderer {
  public:
    ModuleRenderer(std::unique_ptr<openmpt::module_ext> module, int32_t rateHz);
    ~ModuleRenderer();
    ModuleRenderer(const ModuleRenderer&) = delete;
    ModuleRenderer& operator=(const ModuleRenderer&) = delete;

    // Fills out with the next samples at the given channel gains (volume / 256), from its first
    // sample. After the end of a module that does not loop, silence.
    void Render(const std::array<float, kModChannels>& gains, std::span<float> out);

    // The length of one pass through the song.
    double SongSeconds() const;

    // 16,384 frames are 1.6 s at 10,000 Hz: the library runs about 0.6 times a second, and
    // 64 KiB of samples are held.
    static constexpr std::size_t kAheadFrames = 16384;

  private:
    void RenderAhead();
    void SetChannelShares(const std::array<float, kModChannels>& gains, float loudest);

    std::unique_ptr<openmpt::module_ext> module_;
    openmpt::ext::interactive* interactive_ = nullptr;  // owned by module_
    int32_t rateHz_ = 0;
    std::vector<float> ahead_;
    std::size_t nextFrame_ = kAheadFrames;  // the first frame held that is not handed out yet
    std::array<float, kModChannels> shares_ = {1.0f, 1.0f, 1.0f, 1.0f};  // the library's
};

enum class LoadResult { kLoaded, kInvalid, kNoMemory };

struct LoadedModule {
    LoadResult result = LoadResult::kInvalid;
    std::unique_ptr<ModuleRenderer> renderer;
    std::string failure;  // names what refused the module when result is not kLoaded
};

// Checks that the bytes are a whole 4-channel module and loads it for rendering at rateHz,
// looping without end when loop is set. Too many bytes or an allocation failure give kNoMemory.
LoadedModule LoadModule(std::span<const uint8_t> file, int32_t rateHz, bool loop);

}  // namespace corvo::player
