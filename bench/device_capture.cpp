// Captures what the player sends to the machine's audio output for one device: the module played
// through PlayModule and SDL's disk driver, as fast as the driver goes, into a raw file of 16-bit
// mono samples at the program's rate; then kIdleSeconds more at volume 0, the device at rest.
// bench/music_figures.py compares the two devices' captures.
// Usage: device_capture MODULE speaker|blaster SECONDS OUTPUT
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "hosts/player/player_state.h"
#include "music/music.h"
#include "platform/lifecycle.h"
#include "platform/player.h"

namespace {

constexpr int kBytesPerSample = 2;
constexpr int kGiveUpSeconds = 60;
constexpr int kIdleSeconds = 3;

long long FileBytes(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
}

// Waits (bounded) until the capture holds at least the given bytes.
bool WaitForBytes(const std::string& path, long long bytes) {
    for (int waitedMs = 0; FileBytes(path) < bytes; waitedMs += 5) {
        if (waitedMs > kGiveUpSeconds * 1000) return false;
        timespec left{0, 5'000'000L};
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: device_capture MODULE speaker|blaster SECONDS OUTPUT\n");
        return 2;
    }
    const std::filesystem::path module = std::filesystem::absolute(argv[1]);
    const std::string deviceName = argv[2];
    if (deviceName != "speaker" && deviceName != "blaster") {
        std::fprintf(stderr, "device_capture: the device is speaker or blaster: %s\n", argv[2]);
        return 2;
    }
    char* end = nullptr;
    const double seconds = std::strtod(argv[3], &end);
    if (end == argv[3] || *end != '\0' || seconds <= 0.0) {
        std::fprintf(stderr, "device_capture: SECONDS must be a positive number: %s\n", argv[3]);
        return 2;
    }
    const std::string output = std::filesystem::absolute(argv[4]).string();
    if (std::remove(output.c_str()) != 0 && errno != ENOENT) {
        std::fprintf(stderr, "device_capture: remove(%s): %s\n", output.c_str(),
                     std::strerror(errno));
        return 1;
    }

    // The player reads its module by a bare name from the current folder.
    std::filesystem::current_path(module.parent_path());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    corvo::PlayerInit();
    corvo::SetVolumes(255, 255, 255, 255);
    uint16_t status = 0;
    const uint16_t device =
        deviceName == "speaker" ? corvo::kDevicePcSpeaker : corvo::kDeviceSoundBlaster;
    corvo::PlayModule(status, device, corvo::kMusicRateHz, 0, corvo::kEndModeLoop,
                      module.filename().string());
    if (status != corvo::kPlayStatusPlaying || !corvo::player::PlayerOutputOpen()) {
        std::fprintf(stderr, "device_capture: no playback (status %u): %s\n", status,
                     std::string(corvo::player::LastPlayerFailure()).c_str());
        return 1;
    }
    const auto bytesPerSecond = static_cast<long long>(corvo::kMusicRateHz) * kBytesPerSample;
    const auto music = static_cast<long long>(seconds * static_cast<double>(bytesPerSecond));
    const bool played = WaitForBytes(output, music);
    corvo::SetVolumes(0, 0, 0, 0);
    const bool rested = played && WaitForBytes(output, music + kIdleSeconds * bytesPerSecond);
    corvo::StopMusic();
    corvo::lifecycle::RunEndHooks();
    if (!rested) {
        std::fprintf(stderr, "device_capture: the capture stayed short of %.1f s\n",
                     seconds + kIdleSeconds);
        return 1;
    }
    return 0;
}
