// The module player over libopenmpt and SDL2 audio. Threads: the program's thread calls the
// five operations; once a module plays, the SDL audio callback thread owns the renderer and the
// shaper until StopMusic silences it and hands the playback to the release thread, which closes
// the device and frees the module. Volumes cross in the volume timeline, the stop in one flag.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "hosts/module/output_character.h"
#include "hosts/module/renderer.h"
#include "hosts/module/volume_timeline.h"
#include "hosts/player/audio_output.h"
#include "hosts/player/player_state.h"
#include "platform/data_search.h"
#include "platform/file.h"
#include "platform/lifecycle.h"
#include "platform/player.h"

namespace corvo {
namespace {

using player::kModChannels;

constexpr std::size_t kMaxFileNameChars = 52;
constexpr uint16_t kMaxVolume = 255;
constexpr float kVolumeScale = 256.0f;
constexpr auto kBufferFrames = static_cast<std::size_t>(player::kOutputBufferFrames);
constexpr int32_t kProbeRateHz = 10000;  // the rate the program plays at; any opens the same

// One module from PlayModule to its release. The audio callback gets it as its user data.
struct Playback {
    std::unique_ptr<player::ModuleRenderer> renderer;
    std::optional<player::OutputShaper> shaper;
    std::vector<float> mix;
    uint64_t bufferNs = 0;  // the period of one audio buffer at the playback's rate
    SDL_AudioDeviceID device = 0;
    std::atomic<bool> stopped{false};  // set by StopMusic: every later buffer is silence
};

std::unique_ptr<Playback> gPlayback;  // null when nothing plays
std::array<bool, kDeviceEntries> gPresent{};
std::string gLastFailure;

// Set by the audio callback when the library failed to render; playback goes on in silence.
std::atomic<bool> gRenderFailed{false};
constexpr std::string_view kRenderFailure = "openmpt::module::read: failed during playback";

// The four volumes as the program set them and when. Every channel starts at full volume until
// the program sets its own.
player::VolumeTimeline gVolumes;

uint64_t NowNs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void RecordFailureIn(std::string& record, std::string_view call, std::string_view reason) {
    record.assign(call);
    record += ": ";
    record += reason;
}

void RecordFailure(std::string_view call, std::string_view reason) {
    RecordFailureIn(gLastFailure, call, reason);
}

// The title covers the line StartMusic writes about a failed start: the reason is said again on
// standard error when the program ends.
void NoteNoMusic(std::string_view why) { lifecycle::AddEndNote("no music: " + std::string(why)); }

// A failed start of the music: the failing call and its reason in the player's record, and the
// reason in the user's words for the note at the end.
void FailStart(std::string_view call, std::string_view reason, std::string_view why) {
    RecordFailure(call, reason);
    NoteNoMusic(why);
}

// The module's path as the user can find it: a relative one with the current folder before it.
std::string Shown(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    std::array<char, 4096> folder{};
    if (getcwd(folder.data(), folder.size()) == nullptr) return path;
    return std::string(folder.data()) + "/" + path;
}

// Audio back ends write to standard error when a device does not open; the display must not
// show it. Standard error points at /dev/null while the library calls inside run. A failure is
// recorded in the given record (the release thread keeps its own).
class QuietStandardError {
  public:
    explicit QuietStandardError(std::string& record = gLastFailure) : record_(record) {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        if (saved_ < 0) {
            RecordFailureIn(record_, "dup(stderr)", std::strerror(errno));
            return;
        }
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0) {
            RecordFailureIn(record_, "open(/dev/null)", std::strerror(errno));
        } else {
            if (dup2(null, STDERR_FILENO) < 0) {
                RecordFailureIn(record_, "dup2(stderr)", std::strerror(errno));
            }
            close(null);
        }
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        if (dup2(saved_, STDERR_FILENO) < 0) {
            RecordFailureIn(record_, "dup2(stderr)", std::strerror(errno));
        }
        close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    std::string& record_;
    int saved_ = -1;
};

// Closes a stopped playback's output and frees it. SDL's close joins its audio thread, which
// sleeps two buffer periods after its last buffer (about 200 ms), so this runs on a thread of
// its own and StopMusic returns at once. The program's thread joins it before it opens audio
// again and in the end hook; the destructor joins it on any other way out of the process.
class Release {
  public:
    Release() = default;
    ~Release() { Join(); }
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;

    void Start(std::unique_ptr<Playback> playback) {
        Join();
        playback_ = std::move(playback);
        try {
            thread_ = std::thread([this] {
                Close(*playback_, failure_);
                playback_.reset();
            });
        } catch (const std::system_error& error) {
            RecordFailure("std::thread(release)", error.what());
            Close(*playback_, gLastFailure);
            playback_.reset();
        }
    }

    void Join() {
        if (!thread_.joinable()) return;
        thread_.join();
        if (!failure_.empty()) {
            gLastFailure = failure_;
            failure_.clear();
        }
    }

    bool Pending() const { return thread_.joinable(); }

  private:
    static void Close(Playback& playback, std::string& record) {
        const QuietStandardError quiet(record);
        SDL_CloseAudioDevice(playback.device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Handed to the thread before it starts; read again only after it is joined.
    std::unique_ptr<Playback> playback_;
    std::string failure_;
    std::thread thread_;
};

Release gRelease;

std::array<float, kModChannels> GainsOf(player::PackedVolumes packed) {
    std::array<float, kModChannels> gains{};
    for (int channel = 0; channel < kModChannels; ++channel) {
        gains[channel] = static_cast<float>(packed >> (8 * channel) & 0xFF) / kVolumeScale;
    }
    return gains;
}

// The audio callback: the next samples of the module, each volume change since the last buffer
// placed where it falls in this one (see VolumeTimeline). No exception may leave it (SDL calls
// it from C); a failed render leaves the rest silent, and so does the stop.
void FillAudio(void* user, Uint8* stream, int bytes) {
    auto& playback = *static_cast<Playback*>(user);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const std::size_t frames = static_cast<std::size_t>(bytes) / sizeof(int16_t);
    if (frames == 0) return;
    if (playback.stopped.load(std::memory_order_acquire) ||
        gRenderFailed.load(std::memory_order_relaxed)) {
        std::fill(out, out + frames, int16_t{0});
        return;
    }
    struct Segment {
        std::size_t frame;
        player::PackedVolumes volumes;
    };
    std::array<Segment, player::VolumeTimeline::kHeld + 2> segments{};
    std::size_t count = 0;
    segments[count++] = {0, gVolumes.Current()};
    gVolumes.Take(NowNs(), playback.bufferNs, frames,
                  [&](std::size_t frame, player::PackedVolumes volumes) {
                      if (segments[count - 1].frame == frame) {
                          segments[count - 1].volumes = volumes;
                      } else {
                          segments[count++] = {frame, volumes};
                      }
                  });
    std::size_t done = 0;
    try {
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t end = k + 1 < count ? segments[k + 1].frame : frames;
            const auto gains = playback.shaper->Balanced(GainsOf(segments[k].volumes));
            while (done < end) {
                const std::size_t chunk = std::min(end - done, playback.mix.size());
                const std::span<float> mix(playback.mix.data(), chunk);
                playback.renderer->Render(gains, mix);
                playback.shaper->Shape(mix, std::span<int16_t>(out + done, chunk));
                done += chunk;
            }
        }
    } catch (const std::exception&) {
        gRenderFailed.store(true, std::memory_order_relaxed);
        std::fill(out + done, out + frames, int16_t{0});
    }
}

// Opens the audio output for the playback; false (and silent playback) when none opens.
bool OpenOutput(Playback& playback, int32_t rateHz) {
    const QuietStandardError quiet;
    if (!player::StartAudioSubsystem(gLastFailure)) {
        NoteNoMusic(std::string("the audio output did not open: ") + SDL_GetError());
        return false;
    }
    const SDL_AudioDeviceID device =
        player::OpenAudioOutput(rateHz, FillAudio, &playback, gLastFailure);
    if (device == 0) {
        NoteNoMusic(std::string("the audio output did not open: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    playback.device = device;
    return true;
}

// Reads the module file whole. The open never waits (a named pipe under the name is refused,
// not waited on); what fails is recorded and noted for the end. False when it was not read.
bool ReadModuleFile(const std::string& name, std::vector<uint8_t>& bytes, uint16_t& status) {
    const file::ReadResult read =
        file::ReadWholeFile(name.c_str(), player::kMaxModuleFileBytes, bytes);
    status = kPlayStatusFileError;
    switch (read.status) {
        case file::ReadStatus::kRead:
            return true;
        case file::ReadStatus::kFailed: {
            const std::string error = std::strerror(read.error);
            FailStart(std::string(read.call) + "(" + name + ")", error, Shown(name) + ": " + error);
            return false;
        }
        case file::ReadStatus::kFolder:
        case file::ReadStatus::kNotRegular:
            FailStart("open(" + name + ")", "not a regular file",
                      Shown(name) + " is not a regular file");
            return false;
        case file::ReadStatus::kTooLarge:
            FailStart("fstat(" + name + ")", "larger than the player's limit",
                      Shown(name) + " is larger than the player's limit of " +
                          std::to_string(player::kMaxModuleFileBytes / (1024 * 1024)) + " MiB");
            status = kPlayStatusNoMemory;
            return false;
        case file::ReadStatus::kChanged:
            FailStart("read(" + name + ")", "file changed while it was read",
                      Shown(name) + " changed while it was read");
            return false;
    }
    return false;
}

bool FileNameAccepted(std::string_view fileName) {
    if (fileName.empty() || fileName.size() > kMaxFileNameChars) return false;
    if (fileName.find('\0') != std::string_view::npos) return false;
    return fileName.front() != '/';
}

uint16_t LoadForPlayback(Playback& playback, int32_t rateHz, bool loop, std::string_view fileName) {
    if (!FileNameAccepted(fileName)) {
        FailStart("PlayModule", "file name is not a relative name of 1 to 52 characters",
                  "the module's name is not a relative name of 1 to 52 characters");
        return kPlayStatusFileError;
    }
    try {
        // The name is looked for in the data search's places; the first that exists is read,
        // even when it turns out unreadable or broken, so a file the user put there is never
        // passed over for another.
        const data_search::Search search = data_search::FindDataFile(fileName);
        if (search.found.empty()) {
            const std::string lookedIn = data_search::LookedIn(search);
            FailStart("open(" + std::string(fileName) + ")", "not found; looked in " + lookedIn,
                      std::string(fileName) + " not found; looked in " + lookedIn);
            return kPlayStatusFileError;
        }
        std::vector<uint8_t> bytes;
        if (uint16_t status = 0; !ReadModuleFile(search.found, bytes, status)) return status;
        auto loaded = player::LoadModule(bytes, rateHz, loop);
        switch (loaded.result) {
            case player::LoadResult::kLoaded:
                break;
            case player::LoadResult::kInvalid:
                FailStart("PlayModule", loaded.failure,
                          Shown(search.found) + " is not a module the player can play (" +
                              loaded.failure + ")");
                return kPlayStatusFileError;
            case player::LoadResult::kNoMemory:
                FailStart("PlayModule", loaded.failure,
                          Shown(search.found) + ": " + loaded.failure);
                return kPlayStatusNoMemory;
        }
        playback.renderer = std::move(loaded.renderer);
        playback.mix.assign(kBufferFrames, 0.0f);
        playback.bufferNs =
            static_cast<uint64_t>(kBufferFrames) * 1'000'000'000u / static_cast<uint64_t>(rateHz);
    } catch (const std::bad_alloc&) {
        FailStart("PlayModule", "out of memory", "out of memory for " + std::string(fileName));
        return kPlayStatusNoMemory;
    }
    return kPlayStatusPlaying;
}

// The end hook: stops the music and waits for its release, so nothing of the player outlives
// the program.
void EndPlayer() {
    StopMusic();
    gRelease.Join();
}

}  // namespace

void PlayerInit() {
    gRelease.Join();
    gPresent.fill(false);
    gPresent[kDevicePcSpeaker] = true;
    const QuietStandardError quiet;
    if (!player::StartAudioSubsystem(gLastFailure)) return;
    const SDL_AudioDeviceID probe =
        player::OpenAudioOutput(kProbeRateHz, nullptr, nullptr, gLastFailure);
    if (probe != 0) {
        gPresent[kDeviceSoundBlaster] = true;
        SDL_CloseAudioDevice(probe);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::array<bool, kDeviceEntries> DevicesPresent() { return gPresent; }

void SetVolumes(uint16_t volume1, uint16_t volume2, uint16_t volume3, uint16_t volume4) {
    const std::array<uint16_t, kModChannels> volumes = {volume1, volume2, volume3, volume4};
    uint32_t packed = 0;
    for (int channel = 0; channel < kModChannels; ++channel) {
        packed |= static_cast<uint32_t>(std::min(volumes[channel], kMaxVolume)) << (8 * channel);
    }
    gVolumes.Set(packed, NowNs());
}

// Only noVolumeSlide 0 is served: every effect of the module plays, volume slides included.
void PlayModule(uint16_t& status, uint16_t device, uint16_t rate, uint16_t /*noVolumeSlide*/,
                uint16_t endMode, std::string_view fileName) {
    if (gPlayback) {
        status = kPlayStatusAlreadyPlaying;
        return;
    }
    gRelease.Join();
    std::unique_ptr<Playback> playback;
    try {
        playback = std::make_unique<Playback>();
    } catch (const std::bad_alloc&) {
        FailStart("PlayModule", "out of memory", "out of memory for " + std::string(fileName));
        status = kPlayStatusNoMemory;
        return;
    }
    const auto rateHz = static_cast<int32_t>(rate);
    status = LoadForPlayback(*playback, rateHz, endMode == kEndModeLoop, fileName);
    if (status != kPlayStatusPlaying) return;
    gPlayback = std::move(playback);
    lifecycle::AddEndHook(EndPlayer);
    // A device that is not listed here has no sound of its own: the module plays silently.
    if (device != kDevicePcSpeaker && device != kDeviceSoundBlaster) return;
    const auto character = device == kDevicePcSpeaker ? player::OutputCharacter::kPcSpeaker
                                                      : player::OutputCharacter::kSoundBlaster;
    gPlayback->shaper.emplace(character, rateHz);
    gRenderFailed.store(false, std::memory_order_relaxed);
    gVolumes.Restart();  // no callback runs yet: it starts at the volumes set before
    if (!OpenOutput(*gPlayback, rateHz)) return;
    SDL_PauseAudioDevice(gPlayback->device, 0);
}

// Silent from the callback's next buffer on; the close (which waits out SDL's drain) and the
// freeing go to the release thread. A playback without an output is freed here.
void StopMusic() {
    if (!gPlayback) return;
    std::unique_ptr<Playback> playback = std::move(gPlayback);
    if (playback->device == 0) return;
    playback->stopped.store(true, std::memory_order_release);
    gRelease.Start(std::move(playback));
}

namespace player {

std::string_view LastPlayerFailure() {
    return gRenderFailed.load(std::memory_order_relaxed) ? kRenderFailure : gLastFailure;
}
bool PlayerOutputOpen() { return gPlayback && gPlayback->device != 0; }
bool PlayerPlaying() { return gPlayback != nullptr; }
uint32_t PlayerOutputDevice() { return gPlayback ? gPlayback->device : 0; }
bool PlayerReleasing() { return gRelease.Pending(); }

}  // namespace player
}  // namespace corvo
