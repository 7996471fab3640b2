// The SDL player's state, in one struct, and what its parts lend each other: player_sdl.cpp (the
// five operations), playback.cpp (the audio output, its callback and the release thread) and
// module_loading.cpp (the module found, read and loaded). Private to this folder.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hosts/module/output_character.h"
#include "hosts/module/renderer.h"
#include "hosts/module/volume_timeline.h"
#include "platform/player.h"

namespace corvo::player {

// One module from PlayModule to its release. The audio callback gets it as its user data.
struct Playback {
    std::unique_ptr<ModuleRenderer> renderer;
    std::optional<OutputShaper> shaper;
    std::vector<float> mix;
    uint64_t bufferNs = 0;  // the period of one audio buffer at the playback's rate
    SDL_AudioDeviceID device = 0;
    // StopMusic's time, 0 while the music plays: on the volumes' timeline, so the fade's last
    // steps before it are heard at their spacing, and every frame after it is silence.
    std::atomic<uint64_t> stopAtNs{0};
    bool stopHeard = false;          // the callback's: the stop's frame was rendered
    std::binary_semaphore heard{0};  // released once the stop is in a buffer
};

// Closes a stopped playback's output (once the buffer that holds the stop was rendered) or the
// device probe's, and frees it. SDL's close joins its audio thread, which sleeps two buffer
// periods after its last buffer (about 200 ms), so this runs on a thread of its own and
// StopMusic and PlayerInit return at once. The program's thread joins it before it opens audio
// again and in the end hook; the destructor joins it on any other way out of the process.
class Release {
  public:
    Release() = default;
    ~Release() { Join(); }
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;

    void Start(std::unique_ptr<Playback> playback);
    void Join();
    bool Pending() const { return thread_.joinable(); }

  private:
    static void Close(Playback& playback, std::string& record);

    // Handed to the thread before it starts; read again only after it is joined.
    std::unique_ptr<Playback> playback_;
    std::string failure_;
    std::thread thread_;
};

// What the audio callback's thread shares with the program's thread beside its playback: the
// four volumes as the program set them and when (one writer, one reader; every channel starts
// at full volume until the program sets its own), and whether the library failed to render
// (playback then goes on in silence).
struct CallbackShared {
    VolumeTimeline volumes;
    std::atomic<bool> renderFailed{false};
};

// In the order the parts go at the process's end: the release first (its thread joined, its
// failure kept), the playback last.
struct PlayerState {
    std::unique_ptr<Playback> playback;  // null when nothing plays
    std::array<bool, kDeviceEntries> present{};
    std::string lastFailure;
    CallbackShared callback;
    Release release;
};

extern PlayerState gPlayer;

constexpr std::string_view kRenderFailure = "openmpt::module::read: failed during playback";

// Audio back ends write to standard error when a device does not open; the display must not
// show it. Standard error points at /dev/null while the library calls inside run. A failure is
// recorded in the given record (the release thread keeps its own).
class QuietStandardError {
  public:
    explicit QuietStandardError(std::string& record = gPlayer.lastFailure);
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    std::string& record_;
    int saved_ = -1;
};

// playback.cpp
uint64_t NowNs();
// The failing call and its reason, in the given record or the player's.
void RecordFailureIn(std::string& record, std::string_view call, std::string_view reason);
void RecordFailure(std::string_view call, std::string_view reason);
// A failed start of the music: the failing call and its reason in the player's record, and the
// reason in the user's words for the note said at the end.
void FailStart(std::string_view call, std::string_view reason, std::string_view why);
// Opens the audio output for the playback; false (and silent playback) when none opens.
bool OpenOutput(Playback& playback, int32_t rateHz);

// module_loading.cpp
// Finds, reads and loads the module for the playback; the status PlayModule reports.
uint16_t LoadForPlayback(Playback& playback, int32_t rateHz, bool loop, std::string_view fileName);

}  // namespace corvo::player
