// The SDL player's output: the audio device opened for a playback, the callback that renders the
// module into it with each volume change placed where it fell in time, the release thread that
// closes a stopped output, and the record of the last failing call.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <thread>

#include "hosts/player/audio_output.h"
#include "hosts/player/player_sdl_state.h"
#include "platform/lifecycle.h"

namespace corvo::player {
namespace {

constexpr float kVolumeScale = 256.0f;
// How long the release waits for the buffer that holds the stop: this many buffer periods and
// the slack.
constexpr uint64_t kStopBufferBound = 4;
constexpr int kStopWaitSlackMs = 100;

// The title covers the line StartMusic writes about a failed start: the reason is said again on
// standard error when the program ends.
void NoteNoMusic(std::string_view why) { lifecycle::AddEndNote("no music: " + std::string(why)); }

std::array<float, kModChannels> GainsOf(PackedVolumes packed) {
    std::array<float, kModChannels> gains{};
    for (int channel = 0; channel < kModChannels; ++channel) {
        gains[channel] = static_cast<float>(packed >> (8 * channel) & 0xFF) / kVolumeScale;
    }
    return gains;
}

}  // namespace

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
    RecordFailureIn(gPlayer.lastFailure, call, reason);
}

void FailStart(std::string_view call, std::string_view reason, std::string_view why) {
    RecordFailure(call, reason);
    NoteNoMusic(why);
}

QuietStandardError::QuietStandardError(std::string& record) : record_(record) {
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

QuietStandardError::~QuietStandardError() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    if (dup2(saved_, STDERR_FILENO) < 0) {
        RecordFailureIn(record_, "dup2(stderr)", std::strerror(errno));
    }
    close(saved_);
}

void Release::Start(std::unique_ptr<Playback> playback) {
    Join();
    playback_ = std::move(playback);
    try {
        thread_ = std::thread([this] {
            Close(*playback_, failure_);
            playback_.reset();
        });
    } catch (const std::system_error& error) {
        RecordFailure("std::thread(release)", error.what());
        Close(*playback_, gPlayer.lastFailure);
        playback_.reset();
    }
}

void Release::Join() {
    if (!thread_.joinable()) return;
    thread_.join();
    if (!failure_.empty()) {
        gPlayer.lastFailure = failure_;
        failure_.clear();
    }
}

void Release::Close(Playback& playback, std::string& record) {
    // Music goes on until the buffer that holds the stop was rendered; a callback that no longer
    // comes (a stalled device) is waited for a few buffers at most. A probe has none.
    if (playback.renderer) {
        const auto bound = std::chrono::nanoseconds(kStopBufferBound * playback.bufferNs) +
                           std::chrono::milliseconds(kStopWaitSlackMs);
        playback.heard.try_acquire_for(bound);
    }
    const QuietStandardError quiet(record);
    SDL_CloseAudioDevice(playback.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

namespace {

// The audio callback: the next samples of the module, each volume change since the last buffer
// placed where it falls in this one (see VolumeTimeline). No exception may leave it (SDL calls
// it from C); a failed render leaves the rest silent, and so does the stop from its frame on.
void FillAudio(void* user, Uint8* stream, int bytes) {
    auto& playback = *static_cast<Playback*>(user);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const std::size_t frames = static_cast<std::size_t>(bytes) / sizeof(int16_t);
    if (frames == 0) return;
    if (playback.stopHeard || gPlayer.callback.renderFailed.load(std::memory_order_relaxed)) {
        std::fill(out, out + frames, int16_t{0});
        return;
    }
    struct Segment {
        std::size_t frame;
        PackedVolumes volumes;
    };
    std::array<Segment, VolumeTimeline::kHeld + 2> segments{};
    std::size_t count = 0;
    segments[count++] = {0, gPlayer.callback.volumes.Current()};
    VolumeTimeline& timeline = gPlayer.callback.volumes;
    const uint64_t nowNs = NowNs();
    timeline.Take(nowNs, playback.bufferNs, frames, [&](std::size_t frame, PackedVolumes volumes) {
        if (segments[count - 1].frame == frame) {
            segments[count - 1].volumes = volumes;
        } else {
            segments[count++] = {frame, volumes};
        }
    });
    // The stop falls in this buffer where its time does, as a volume change would.
    std::size_t soundEnd = frames;
    const uint64_t stopAtNs = playback.stopAtNs.load(std::memory_order_acquire);
    const bool stopHere = stopAtNs != 0 && stopAtNs <= nowNs;
    if (stopHere) soundEnd = std::min(timeline.FrameOf(stopAtNs), frames);
    std::size_t done = 0;
    try {
        for (std::size_t k = 0; k < count && done < soundEnd; ++k) {
            const std::size_t end =
                std::min(k + 1 < count ? segments[k + 1].frame : frames, soundEnd);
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
        gPlayer.callback.renderFailed.store(true, std::memory_order_relaxed);
    }
    std::fill(out + done, out + frames, int16_t{0});
    if (stopHere) {
        playback.stopHeard = true;
        playback.heard.release();
    }
}

}  // namespace

// Opens the audio output for the playback; false (and silent playback) when none opens.
bool OpenOutput(Playback& playback, int32_t rateHz) {
    const QuietStandardError quiet;
    if (!StartAudioSubsystem(gPlayer.lastFailure)) {
        NoteNoMusic(std::string("the audio output did not open: ") + SDL_GetError());
        return false;
    }
    const SDL_AudioDeviceID device =
        OpenAudioOutput(rateHz, FillAudio, &playback, gPlayer.lastFailure);
    if (device == 0) {
        NoteNoMusic(std::string("the audio output did not open: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    playback.device = device;
    return true;
}

}  // namespace corvo::player
