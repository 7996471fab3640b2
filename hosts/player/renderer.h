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

#include "hosts/player/mod_file.h"

namespace openmpt {
class module_ext;
}

namespace corvo::player {

// The largest module file the player takes on (it holds four copies of the module, see below).
constexpr std::size_t kMaxModuleFileBytes = 4 * 1024 * 1024;

// The output rates the library renders faithfully.
constexpr int32_t kMinRateHz = 8000;
constexpr int32_t kMaxRateHz = 48000;

// Each channel is rendered by its own library instance with the other three channels muted, and
// scaled here by its gain. The library's own per-channel volume rounds to whole 64ths and takes
// effect only at the next tick (up to 20 ms later), which makes a 63-step fade audibly coarse;
// scaling the four rendered channels ourselves is exact and takes effect at the next sample. The
// four instances play in lockstep, so their sum is the library's full mix.
//
// The channels are rendered ahead, unscaled, in blocks of kAheadFrames, and the gains are
// applied when Render mixes them: a gain change still takes effect at the first sample of the
// next Render, while the library runs a few times a second instead of at every audio callback
// (each run after a sleep starts on cold caches and costs many times a hot one).
class ModuleRenderer {
  public:
    ModuleRenderer(std::array<std::unique_ptr<openmpt::module_ext>, kModChannels> channels,
                   int32_t rateHz);
    ~ModuleRenderer();
    ModuleRenderer(const ModuleRenderer&) = delete;
    ModuleRenderer& operator=(const ModuleRenderer&) = delete;

    // Fills out with the next samples: the sum of channel c times gains[c]. After the end of a
    // module that does not loop, silence. Renders the next block of each channel when the one
    // held runs out.
    void Render(const std::array<float, kModChannels>& gains, std::span<float> out);

    // The length of one pass through the song.
    double SongSeconds() const;

  private:
    // 4,096 frames are 410 ms at 10,000 Hz: about 2.4 library runs a second per channel, and
    // 64 KiB of samples held for the four channels.
    static constexpr std::size_t kAheadFrames = 4096;
    void RenderAhead();

    std::array<std::unique_ptr<openmpt::module_ext>, kModChannels> channels_;
    int32_t rateHz_ = 0;
    std::array<std::vector<float>, kModChannels> ahead_;
    std::size_t nextFrame_ = kAheadFrames;  // the first frame held that is not mixed yet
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
