// The module player over libopenmpt and SDL2 audio. Threads: the program's thread calls the
// five operations; once a module plays, the SDL audio callback thread owns the renderer and the
// shaper until StopMusic closes the device. Volumes cross between them in one atomic word.
#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_menu.h"
#include "platform/lifecycle.h"
#include "platform/player.h"
#include "platform/player/output_character.h"
#include "platform/player/player_state.h"
#include "platform/player/renderer.h"

namespace corvo {
namespace {

using player::kModChannels;

constexpr std::size_t kMaxFileNameChars = 52;
constexpr uint16_t kEndModeLoop = 4;
constexpr uint16_t kMaxVolume = 255;
constexpr float kVolumeScale = 256.0f;
// 256 frames at 10,000 Hz: a volume change is heard within about 26 ms.
constexpr Uint16 kBufferFrames = 256;

struct Playback {
    bool playing = false;
    std::unique_ptr<player::ModuleRenderer> renderer;
    std::optional<player::OutputShaper> shaper;
    std::vector<float> mix;
    SDL_AudioDeviceID device = 0;
};

Playback gPlayback;
std::array<bool, kDeviceEntries> gPresent{};
std::string gLastFailure;

// Set by the audio callback when the library failed to render; playback goes on in silence.
std::atomic<bool> gRenderFailed{false};
constexpr std::string_view kRenderFailure = "openmpt::module::read: failed during playback";

// The four volumes, one byte each, channel one in the low byte. Every channel starts at full
// volume until the program sets its own.
std::atomic<uint32_t> gVolumes{0xFFFFFFFFu};

void RecordFailure(std::string_view call, std::string_view reason) {
    gLastFailure.assign(call);
    gLastFailure += ": ";
    gLastFailure += reason;
}

// Audio back ends write to standard error when a device does not open; the display must not
// show it. Standard error points at /dev/null while the library calls inside run.
class QuietStandardError {
  public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        if (saved_ < 0) {
            RecordFailure("dup(stderr)", std::strerror(errno));
            return;
        }
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0) {
            RecordFailure("open(/dev/null)", std::strerror(errno));
        } else {
            if (dup2(null, STDERR_FILENO) < 0) RecordFailure("dup2(stderr)", std::strerror(errno));
            close(null);
        }
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        if (dup2(saved_, STDERR_FILENO) < 0) RecordFailure("dup2(stderr)", std::strerror(errno));
        close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_ = -1;
};

void SilentSdlLog(void*, int, SDL_LogPriority, const char*) {}

// SDL stays quiet and leaves the signals to the console realization.
bool StartAudioSubsystem() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_LogSetOutputFunction(SilentSdlLog, nullptr);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        RecordFailure("SDL_InitSubSystem(audio)", SDL_GetError());
        return false;
    }
    return true;
}

std::array<float, kModChannels> CurrentGains() {
    const uint32_t packed = gVolumes.load(std::memory_order_relaxed);
    std::array<float, kModChannels> gains{};
    for (int channel = 0; channel < kModChannels; ++channel) {
        gains[channel] = static_cast<float>(packed >> (8 * channel) & 0xFF) / kVolumeScale;
    }
    return gains;
}

// The audio callback: the next samples of the module at the volumes as they stand. No
// exception may leave it (SDL calls it from C); a failed render leaves the rest silent.
void FillAudio(void*, Uint8* stream, int bytes) {
    auto* out = reinterpret_cast<int16_t*>(stream);
    std::size_t frames = static_cast<std::size_t>(bytes) / sizeof(int16_t);
    if (gRenderFailed.load(std::memory_order_relaxed)) {
        std::fill(out, out + frames, int16_t{0});
        return;
    }
    const auto gains = CurrentGains();
    try {
        while (frames > 0) {
            const std::size_t chunk = std::min(frames, gPlayback.mix.size());
            const std::span<float> mix(gPlayback.mix.data(), chunk);
            gPlayback.renderer->Render(gains, mix);
            gPlayback.shaper->Shape(mix, std::span<int16_t>(out, chunk));
            out += chunk;
            frames -= chunk;
        }
    } catch (const std::exception&) {
        gRenderFailed.store(true, std::memory_order_relaxed);
        std::fill(out, out + frames, int16_t{0});
    }
}

// Opens the audio output for the playback; false (and silent playback) when none opens.
bool OpenOutput(int32_t rateHz) {
    const QuietStandardError quiet;
    if (!StartAudioSubsystem()) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = rateHz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = kBufferFrames;
    wanted.callback = FillAudio;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts our rate and format to the device's.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        RecordFailure("SDL_OpenAudioDevice", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    gPlayback.device = device;
    return true;
}

enum class ReadResult { kRead, kFailed, kTooLarge };

ReadResult ReadWholeFile(const std::string& name, std::vector<uint8_t>& bytes) {
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        RecordFailure("open(" + name + ")", std::strerror(errno));
        return ReadResult::kFailed;
    }
    ReadResult result = ReadResult::kRead;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        RecordFailure("fstat(" + name + ")", std::strerror(errno));
        result = ReadResult::kFailed;
    } else if (!S_ISREG(info.st_mode)) {
        RecordFailure("open(" + name + ")", "not a regular file");
        result = ReadResult::kFailed;
    } else if (static_cast<uint64_t>(info.st_size) > player::kMaxModuleFileBytes) {
        RecordFailure("fstat(" + name + ")", "larger than the player's limit");
        result = ReadResult::kTooLarge;
    } else {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                RecordFailure("read(" + name + ")", std::strerror(errno));
                result = ReadResult::kFailed;
                break;
            }
            if (got == 0) {
                RecordFailure("read(" + name + ")", "file ended early");
                result = ReadResult::kFailed;
                break;
            }
            done += static_cast<std::size_t>(got);
        }
    }
    if (close(fd) != 0 && result == ReadResult::kRead) {
        RecordFailure("close(" + name + ")", std::strerror(errno));
        result = ReadResult::kFailed;
    }
    return result;
}

bool FileNameAccepted(std::string_view fileName) {
    if (fileName.empty() || fileName.size() > kMaxFileNameChars) return false;
    if (fileName.find('\0') != std::string_view::npos) return false;
    return fileName.front() != '/';
}

uint16_t LoadForPlayback(int32_t rateHz, bool loop, std::string_view fileName) {
    if (!FileNameAccepted(fileName)) {
        RecordFailure("PlayModule", "file name is not a relative name of 1 to 52 characters");
        return kPlayStatusFileError;
    }
    try {
        std::vector<uint8_t> bytes;
        switch (ReadWholeFile(std::string(fileName), bytes)) {
            case ReadResult::kRead:
                break;
            case ReadResult::kFailed:
                return kPlayStatusFileError;
            case ReadResult::kTooLarge:
                return kPlayStatusNoMemory;
        }
        auto loaded = player::LoadModule(bytes, rateHz, loop);
        switch (loaded.result) {
            case player::LoadResult::kLoaded:
                break;
            case player::LoadResult::kInvalid:
                RecordFailure("PlayModule", loaded.failure);
                return kPlayStatusFileError;
            case player::LoadResult::kNoMemory:
                RecordFailure("PlayModule", loaded.failure);
                return kPlayStatusNoMemory;
        }
        gPlayback.renderer = std::move(loaded.renderer);
        gPlayback.mix.assign(kBufferFrames, 0.0f);
    } catch (const std::bad_alloc&) {
        RecordFailure("PlayModule", "out of memory");
        gPlayback.renderer.reset();
        return kPlayStatusNoMemory;
    }
    return kPlayStatusPlaying;
}

}  // namespace

void PlayerInit() {
    gPresent.fill(false);
    gPresent[kDevicePcSpeaker] = true;
    const QuietStandardError quiet;
    if (!StartAudioSubsystem()) return;
    SDL_AudioSpec wanted{};
    wanted.freq = 10000;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = kBufferFrames;
    const SDL_AudioDeviceID probe = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (probe == 0) {
        RecordFailure("SDL_OpenAudioDevice", SDL_GetError());
    } else {
        gPresent[kDeviceSoundBlaster] = true;
        SDL_CloseAudioDevice(probe);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void ChooseDevice(uint16_t& device) { device = ChooseFromDevices(gPresent); }

void SetVolumes(uint16_t volume1, uint16_t volume2, uint16_t volume3, uint16_t volume4) {
    const std::array<uint16_t, kModChannels> volumes = {volume1, volume2, volume3, volume4};
    uint32_t packed = 0;
    for (int channel = 0; channel < kModChannels; ++channel) {
        packed |= static_cast<uint32_t>(std::min(volumes[channel], kMaxVolume)) << (8 * channel);
    }
    gVolumes.store(packed, std::memory_order_relaxed);
}

// Only noVolumeSlide 0 is served: every effect of the module plays, volume slides included.
void PlayModule(uint16_t& status, uint16_t device, uint16_t rate, uint16_t /*noVolumeSlide*/,
                uint16_t endMode, std::string_view fileName) {
    if (gPlayback.playing) {
        status = kPlayStatusAlreadyPlaying;
        return;
    }
    const auto rateHz = static_cast<int32_t>(rate);
    status = LoadForPlayback(rateHz, endMode == kEndModeLoop, fileName);
    if (status != kPlayStatusPlaying) return;
    gPlayback.playing = true;
    lifecycle::AddEndHook(StopMusic);
    // A device that is not listed here has no sound of its own: the module plays silently.
    if (device != kDevicePcSpeaker && device != kDeviceSoundBlaster) return;
    const auto character = device == kDevicePcSpeaker ? player::OutputCharacter::kPcSpeaker
                                                      : player::OutputCharacter::kSoundBlaster;
    gPlayback.shaper.emplace(character, rateHz);
    gRenderFailed.store(false, std::memory_order_relaxed);
    if (!OpenOutput(rateHz)) return;
    SDL_PauseAudioDevice(gPlayback.device, 0);
}

void StopMusic() {
    if (!gPlayback.playing) return;
    if (gPlayback.device != 0) {
        const QuietStandardError quiet;
        SDL_CloseAudioDevice(gPlayback.device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    gPlayback = Playback{};
}

namespace player {

std::string_view LastPlayerFailure() {
    return gRenderFailed.load(std::memory_order_relaxed) ? kRenderFailure : gLastFailure;
}
bool PlayerOutputOpen() { return gPlayback.device != 0; }
bool PlayerPlaying() { return gPlayback.playing; }

}  // namespace player
}  // namespace corvo
