// Benchmark: the CPU time that playback costs per second of music. Renders the module through
// the player's render path (one library instance rendering ahead, the gain, the 8-bit output),
// plays it through the whole device path (PlayModule, the SDL audio thread and the disk driver, in
// real time) and, for comparison, has openmpt123 render the same module at the same rate to a file
// in the same run. Prints markdown table rows. Usage: player_cost_bench MODULE [SECONDS
// [DEVICE_SECONDS]]
#include <SDL.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/module/output_character.h"
#include "hosts/module/renderer.h"
#include "hosts/player/audio_output.h"
#include "hosts/player/player_state.h"
#include "music/music.h"
#include "platform/player.h"

// POSIX leaves this declaration to the program. It hands openmpt123 the same environment this
// process has.
extern char** environ;

namespace {

// The device path plays at corvo::kMusicRateHz instead, so the rows compare like with like only
// while the two rates agree.
constexpr int32_t kRateHz = 10000;
// One block is one device buffer, so the paced render wakes as often as the audio callback would.
constexpr auto kBlockFrames = static_cast<std::size_t>(corvo::player::kOutputBufferFrames);
// Volatile, so the writes to it must be carried out and the rendering they depend on is kept.
volatile long long gChecksum = 0;

// Counts the CPU time of the process's threads together, so work on SDL's audio thread is included
// even while the main thread sleeps.
double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The system adds a child's time here only once it has ended and been waited for, so the second
// reading must come after waitpid.
double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// openmpt123 renders the module `passes` times to a WAV file; returns its CPU seconds or -1.
double Openmpt123CpuSeconds(const std::string& module, int passes) {
    // The module is copied to a folder of its own because the WAV file is written beside the
    // input, as bench.mod.wav.
    const auto folder = std::filesystem::temp_directory_path() / "corvo-player-bench";
    std::filesystem::create_directories(folder);
    const auto copy = folder / "bench.mod";
    std::filesystem::copy_file(module, copy, std::filesystem::copy_options::overwrite_existing);
    // The error returns below leave the folder in place, so an earlier output may still be here.
    std::filesystem::remove(folder / "bench.mod.wav");
    // The option counts the plays after the first: 10 passes become "9".
    const std::string repeat = std::to_string(passes - 1);
    const std::string rate = std::to_string(kRateHz);
    std::vector<std::string> args = {"openmpt123", "--quiet",  "--render", "--samplerate",
                                     rate,         "--repeat", repeat,     copy.string()};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must not change or go away before the
    // spawn. The list has to end with a null pointer.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const double before = ChildrenCpuSeconds();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "openmpt123", nullptr, nullptr, argv.data(), environ);
    // posix_spawnp returns its error number instead of setting errno, hence strerror on the
    // result.
    if (spawned != 0) {
        std::fprintf(stderr, "posix_spawnp(openmpt123): %s\n", std::strerror(spawned));
        return -1.0;
    }
    int status = 0;
    // The exit code means something only after a normal exit; a child ended by a signal counts as
    // failed.
    if (waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "openmpt123 failed\n");
        return -1.0;
    }
    const double cpu = ChildrenCpuSeconds() - before;
    std::filesystem::remove_all(folder);
    return cpu;
}

// The monotonic clock does not jump when the system's time is set, so differences of it can serve
// as divisors.
double WallSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The render path at the audio callback's pace: one block, then sleep to the next block's
// deadline, as the SDL thread does, without SDL. CPU seconds per second of music.
double PacedRenderCpuShare(corvo::player::ModuleRenderer& renderer, double seconds) {
    corvo::player::OutputShaper shaper(corvo::player::OutputCharacter::kSoundBlaster, kRateHz);
    std::vector<float> mix(kBlockFrames);
    std::vector<int16_t> out(kBlockFrames);
    const std::array<float, corvo::player::kModChannels> gains = {0.97f, 0.97f, 0.97f, 0.97f};
    // Only whole blocks are rendered, and the result is divided by the music in those blocks. If a
    // block were 512 frames, 20 s would give 390 blocks, or 19.968 s.
    const auto blocks = static_cast<long long>(seconds * kRateHz / kBlockFrames);
    const long long blockNs = 1'000'000'000LL * static_cast<long long>(kBlockFrames) / kRateHz;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const double cpuStart = ProcessCpuSeconds();
    for (long long block = 0; block < blocks; ++block) {
        renderer.Render(gains, mix);
        shaper.Shape(mix, out);
        // Each deadline is reckoned from the last deadline, not from the present time, so
        // rendering time and late wake-ups do not add up. After a late block the sleep returns at
        // once until the pace is caught up.
        deadline.tv_nsec += blockNs;
        // The sleep rejects a nanosecond part of a full second or more, so the excess is carried
        // into the seconds.
        while (deadline.tv_nsec >= 1'000'000'000L) {
            deadline.tv_nsec -= 1'000'000'000L;
            ++deadline.tv_sec;
        }
        // The time is absolute, so after a signal the same deadline can simply be waited for
        // again. The error is the return value here, not errno.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
    }
    gChecksum = out[0];
    return (ProcessCpuSeconds() - cpuStart) /
           (static_cast<double>(blocks) * kBlockFrames / kRateHz);
}

// SDL 2 expects the callback to fill the whole buffer, so even silence must be written.
void Silence(void*, Uint8* stream, int bytes) {
    SDL_memset(stream, 0, static_cast<std::size_t>(bytes));
}

// SDL's audio thread alone with a callback that only writes silence, same rate and buffer, same
// driver. CPU seconds per second, or -1 when no output opened.
double SilentSdlCpuShare(double seconds) {
    std::string failure;
    // The driver is the one DevicePathCpuShare left in the environment, so that function must run
    // first for both to use the disk driver.
    if (!corvo::player::StartAudioSubsystem(failure)) return -1.0;
    const SDL_AudioDeviceID device =
        corvo::player::OpenAudioOutput(kRateHz, Silence, nullptr, failure);
    // 0 is SDL's mark for no device. The subsystem was already started, so it is shut down again
    // here.
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return -1.0;
    }
    // SDL opens a device paused; the callback's audio runs only after this.
    SDL_PauseAudioDevice(device, 0);
    const double wallStart = WallSeconds();
    const double cpuStart = ProcessCpuSeconds();
    SDL_Delay(static_cast<Uint32>(seconds * 1000));
    // Divided by the time that really passed, because the delay may last longer than asked.
    const double share = (ProcessCpuSeconds() - cpuStart) / (WallSeconds() - wallStart);
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return share;
}

// Plays the module through PlayModule and SDL's disk driver (which paces itself in real time)
// for `seconds` while this thread sleeps; returns the process's CPU seconds per second of wall
// time, or -1 when no output opened.
double DevicePathCpuShare(const std::string& module, double seconds) {
    const std::filesystem::path path(module);
    const auto previous = std::filesystem::current_path();
    // PlayModule is given a bare file name, so the module's folder has to be the current one. A
    // path without a folder uses ".", as an empty path cannot be entered. The previous folder is
    // restored at the end.
    std::filesystem::current_path(path.has_parent_path() ? path.parent_path() : ".");
    // Set before PlayerInit, so the settings are in place before the player can start SDL's audio.
    // Writing to /dev/null keeps file storage out of the figure.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    corvo::PlayerInit();
    uint16_t status = 0;
    corvo::SetVolumes(255, 255, 255, 255);
    const std::string fileName = path.filename().string();
    corvo::PlayModule(status, corvo::kDeviceSoundBlaster, corvo::kMusicRateHz, 0,
                      corvo::kEndModeLoop, fileName);
    double share = -1.0;
    // Both are required: a playing status without an open output would give a low figure for work
    // never done.
    if (status == corvo::kPlayStatusPlaying && corvo::player::PlayerOutputOpen()) {
        const double wallStart = WallSeconds();
        const double cpuStart = ProcessCpuSeconds();
        const auto wholeSeconds = static_cast<time_t>(seconds);
        // 2.5 s becomes 2 s and 500,000,000 ns, as nanosleep needs the nanoseconds below one
        // second.
        timespec sleep{wholeSeconds,
                       static_cast<long>((seconds - static_cast<double>(wholeSeconds)) * 1e9)};
        // A signal leaves the remaining time in the same variable, so the loop sleeps only the
        // rest.
        while (nanosleep(&sleep, &sleep) != 0 && errno == EINTR) {
        }
        share = (ProcessCpuSeconds() - cpuStart) / (WallSeconds() - wallStart);
    } else {
        std::fprintf(stderr, "player_cost_bench: no output: %s\n",
                     std::string(corvo::player::LastPlayerFailure()).c_str());
    }
    corvo::StopMusic();
    std::filesystem::current_path(previous);
    return share;
}

// The share is CPU seconds per second: 0.003 prints as 0.300% and 3.000 ms/s, and is met because
// it is below 0.005.
void Row(const std::string& measure, const std::string& reference, double share,
         const std::string& ratio) {
    std::printf(
        "| audio | %s | %s | %.3f%% of a core (%.3f ms/s) | %s | < 0.5%% of a core | %s |\n",
        measure.c_str(), reference.c_str(), 100.0 * share, 1000.0 * share, ratio.c_str(),
        share < 0.005 ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: player_cost_bench MODULE [SECONDS [DEVICE_SECONDS]]\n");
        return 2;
    }
    const std::string module = argv[1];
    // A file that cannot be opened yields no bytes, so it goes to LoadModule as empty input.
    std::ifstream in(module, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    auto loaded = corvo::player::LoadModule(bytes, kRateHz, true);
    if (loaded.result != corvo::player::LoadResult::kLoaded) {
        std::fprintf(stderr, "%s: %s\n", module.c_str(), loaded.failure.c_str());
        return 1;
    }
    const double song = loaded.renderer->SongSeconds();
    int passes = 10;
    if (argc > 2) {
        char* end = nullptr;
        const double seconds = std::strtod(argv[2], &end);
        if (end == argv[2] || *end != '\0' || seconds <= 0.0) {
            std::fprintf(stderr, "SECONDS must be a positive number: %s\n", argv[2]);
            return 2;
        }
        // Rounded down to whole songs, at least one: for a 60 s song, 150 s gives 2 passes and 30
        // s gives 1. openmpt123 is given the same number.
        passes = std::max(1, static_cast<int>(seconds / song));
    }
    const double musicSeconds = song * passes;

    corvo::player::OutputShaper shaper(corvo::player::OutputCharacter::kSoundBlaster, kRateHz);
    std::vector<float> mix(kBlockFrames);
    std::vector<int16_t> out(kBlockFrames);
    const std::array<float, corvo::player::kModChannels> gains = {0.97f, 0.97f, 0.97f, 0.97f};
    const auto blocks = static_cast<std::size_t>(musicSeconds * kRateHz / kBlockFrames);
    // Loading the module and making the buffers lie outside the timed part.
    const double start = ProcessCpuSeconds();
    long long checksum = 0;
    for (std::size_t block = 0; block < blocks; ++block) {
        loaded.renderer->Render(gains, mix);
        shaper.Shape(mix, out);
        // One sample a block, from a moving position, ties the result to the output at almost no
        // cost.
        checksum += out[block % kBlockFrames];
    }
    const double playerCpu = ProcessCpuSeconds() - start;
    gChecksum = checksum;  // the rendered samples are used, so no render is left out
    const double toolCpu = Openmpt123CpuSeconds(module, passes);
    double deviceSeconds = 20.0;
    if (argc > 3) {
        char* end = nullptr;
        deviceSeconds = std::strtod(argv[3], &end);
        if (end == argv[3] || *end != '\0' || deviceSeconds <= 0.0) {
            std::fprintf(stderr, "DEVICE_SECONDS must be a positive number: %s\n", argv[3]);
            return 2;
        }
    }
    // Must come before the silent measure, which relies on the driver settings made in here.
    const double deviceShare = DevicePathCpuShare(module, deviceSeconds);
    // The renderer is the one used above, so it goes on from where that loop left it.
    const double pacedShare = PacedRenderCpuShare(*loaded.renderer, deviceSeconds);
    const double silentShare = SilentSdlCpuShare(deviceSeconds);
    // Checked once all measures have run, so a failure in one of these three prints no rows at
    // all.
    if (toolCpu < 0.0 || deviceShare < 0.0 || silentShare < 0.0) return 1;

    const double playerShare = playerCpu / musicSeconds;
    // openmpt123 rendered the same passes, so both costs are divided by the same length of music.
    const double toolShare = toolCpu / musicSeconds;
    char reference[120];
    std::snprintf(reference, sizeof reference, "openmpt123 %.3f%% of a core (%.3f ms/s)",
                  100.0 * toolShare, 1000.0 * toolShare);
    char ratio[80];
    // Row prints at once, so the ratio and measure buffers can be filled again for the next row.
    std::snprintf(ratio, sizeof ratio, "%.2f x openmpt123", playerShare / toolShare);
    char measure[160];
    std::snprintf(measure, sizeof measure,
                  "player render path, %.0f s of music at %d Hz, per second of music", musicSeconds,
                  kRateHz);
    Row(measure, reference, playerShare, ratio);
    std::snprintf(ratio, sizeof ratio, "%.2f x openmpt123", deviceShare / toolShare);
    std::snprintf(measure, sizeof measure,
                  "whole device path (PlayModule, SDL thread, disk driver), %.0f s real time",
                  deviceSeconds);
    Row(measure, reference, deviceShare, ratio);
    std::snprintf(ratio, sizeof ratio, "%.2f x openmpt123", pacedShare / toolShare);
    std::snprintf(measure, sizeof measure,
                  "of which: render path at the callback's pace (%zu frames every %.1f ms, no SDL)",
                  kBlockFrames, 1000.0 * kBlockFrames / kRateHz);
    Row(measure, reference, pacedShare, ratio);
    std::snprintf(ratio, sizeof ratio, "%.2f x openmpt123", silentShare / toolShare);
    std::snprintf(measure, sizeof measure,
                  "of which: SDL audio thread alone, silent callback, same buffer and driver");
    Row(measure, reference, silentShare, ratio);
    return 0;
}
