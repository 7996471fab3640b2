// Benchmark: the CPU time that playback costs per second of music. Renders the module through
// the player's render path (four one-channel instances, mixing, the 8-bit output) and, for
// comparison, has openmpt123 render the same module at the same rate to a file in the same run.
// Usage: player_cost_bench MODULE [SECONDS]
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

#include "platform/player/output_character.h"
#include "platform/player/renderer.h"

extern char** environ;

namespace {

constexpr int32_t kRateHz = 10000;
constexpr std::size_t kBlockFrames = 256;  // the audio callback's buffer

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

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
    const auto folder = std::filesystem::temp_directory_path() / "corvo-player-bench";
    std::filesystem::create_directories(folder);
    const auto copy = folder / "bench.mod";
    std::filesystem::copy_file(module, copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(folder / "bench.mod.wav");
    const std::string repeat = std::to_string(passes - 1);
    const std::string rate = std::to_string(kRateHz);
    std::vector<std::string> args = {"openmpt123", "--quiet",  "--render", "--samplerate",
                                     rate,         "--repeat", repeat,     copy.string()};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const double before = ChildrenCpuSeconds();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "openmpt123", nullptr, nullptr, argv.data(), environ);
    if (spawned != 0) {
        std::fprintf(stderr, "posix_spawnp(openmpt123): %s\n", std::strerror(spawned));
        return -1.0;
    }
    int status = 0;
    if (waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "openmpt123 failed\n");
        return -1.0;
    }
    const double cpu = ChildrenCpuSeconds() - before;
    std::filesystem::remove_all(folder);
    return cpu;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: player_cost_bench MODULE [SECONDS]\n");
        return 2;
    }
    const std::string module = argv[1];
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
        passes = std::max(1, static_cast<int>(seconds / song));
    }
    const double musicSeconds = song * passes;

    corvo::player::OutputShaper shaper(corvo::player::OutputCharacter::kSoundBlaster, kRateHz);
    std::vector<float> mix(kBlockFrames);
    std::vector<int16_t> out(kBlockFrames);
    const std::array<float, corvo::player::kModChannels> gains = {0.97f, 0.97f, 0.97f, 0.97f};
    const auto blocks = static_cast<std::size_t>(musicSeconds * kRateHz / kBlockFrames);
    const double start = ProcessCpuSeconds();
    long long checksum = 0;
    for (std::size_t block = 0; block < blocks; ++block) {
        loaded.renderer->Render(gains, mix);
        shaper.Shape(mix, out);
        checksum += out[block % kBlockFrames];
    }
    const double playerCpu = ProcessCpuSeconds() - start;
    const double toolCpu = Openmpt123CpuSeconds(module, passes);

    std::printf("music rendered: %.1f s at %d Hz (%d passes, checksum %lld)\n", musicSeconds,
                kRateHz, passes, checksum);
    std::printf("player:     %.3f ms CPU per second of music (%.2f%% of one core)\n",
                1000.0 * playerCpu / musicSeconds, 100.0 * playerCpu / musicSeconds);
    if (toolCpu >= 0.0) {
        std::printf("openmpt123: %.3f ms CPU per second of music (%.2f%% of one core, to a file)\n",
                    1000.0 * toolCpu / musicSeconds, 100.0 * toolCpu / musicSeconds);
    }
    return toolCpu >= 0.0 ? 0 : 1;
}
