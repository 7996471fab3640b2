// The module player of the browser tab (platform/player.h): the program's side finds and reads
// the module and checks that it is whole, then hands it to the page, whose AudioWorklet renders
// it with the player's own renderer and device characters (music_worklet.cpp) at the rate asked.
// The volumes follow as one packed word, as in the native player.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/module/mod_file.h"
#include "hosts/module/renderer.h"
#include "platform/data_search.h"
#include "platform/lifecycle.h"
#include "platform/player.h"

EM_JS(int, JsAudioAvailable, (), { return Module.corvoPage.audioAvailable() ? 1 : 0; });
EM_JS(void, JsPlay,
      (const uint8_t* bytes, int count, int rateHz, int loop, int pcSpeaker, uint32_t volumes), {
          Module.corvoPage.playModule(HEAPU8.slice(bytes, bytes + count), rateHz, loop != 0,
                                      pcSpeaker != 0, volumes);
      });
EM_JS(void, JsVolumes, (uint32_t volumes), { Module.corvoPage.setVolumes(volumes); });
EM_JS(void, JsStop, (), { Module.corvoPage.stopModule(); });

namespace corvo {
namespace {

constexpr uint16_t kMaxVolume = 255;
constexpr std::size_t kMaxFileNameChars = 52;

std::array<bool, kDeviceEntries> gPresent{};
bool gPlaying = false;
// Channel one in the low byte; every channel at full volume until the program sets its own.
uint32_t gVolumes = 0xFFFFFFFFu;

void NoteNoMusic(std::string_view why) { lifecycle::AddEndNote("no music: " + std::string(why)); }

bool FileNameAccepted(std::string_view fileName) {
    if (fileName.empty() || fileName.size() > kMaxFileNameChars) return false;
    if (fileName.find('\0') != std::string_view::npos) return false;
    return fileName.front() != '/';
}

// The whole file, or kPlayStatusFileError / kPlayStatusNoMemory with the reason noted.
uint16_t ReadModule(std::string_view fileName, std::vector<uint8_t>& bytes) {
    if (!FileNameAccepted(fileName)) {
        NoteNoMusic("the module's name is not a relative name of 1 to 52 characters");
        return kPlayStatusFileError;
    }
    const data_search::Search search = data_search::FindDataFile(fileName);
    if (search.found.empty()) {
        NoteNoMusic(std::string(fileName) + " not found; looked in " +
                    data_search::LookedIn(search));
        return kPlayStatusFileError;
    }
    std::FILE* file = std::fopen(search.found.c_str(), "rb");
    if (file == nullptr) {
        NoteNoMusic(search.found + " cannot be read");
        return kPlayStatusFileError;
    }
    std::array<uint8_t, 65536> block{};
    std::size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
        bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
        if (bytes.size() > player::kMaxModuleFileBytes) break;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        NoteNoMusic(search.found + " cannot be read");
        return kPlayStatusFileError;
    }
    if (bytes.size() > player::kMaxModuleFileBytes) {
        NoteNoMusic(search.found + " is larger than the player's limit");
        return kPlayStatusNoMemory;
    }
    const std::optional<std::size_t> promised = player::PromisedModuleBytes(bytes);
    if (!promised || *promised > bytes.size()) {
        NoteNoMusic(search.found + " is not a module the player can play");
        return kPlayStatusFileError;
    }
    return kPlayStatusPlaying;
}

void EndPlayer() { StopMusic(); }

}  // namespace

void PlayerInit() {
    gPresent.fill(false);
    gPresent[kDevicePcSpeaker] = true;
    gPresent[kDeviceSoundBlaster] = JsAudioAvailable() != 0;
}

std::array<bool, kDeviceEntries> DevicesPresent() { return gPresent; }

void SetVolumes(uint16_t volume1, uint16_t volume2, uint16_t volume3, uint16_t volume4) {
    const std::array<uint16_t, player::kModChannels> volumes = {volume1, volume2, volume3, volume4};
    uint32_t packed = 0;
    for (int channel = 0; channel < player::kModChannels; ++channel) {
        packed |= static_cast<uint32_t>(std::min(volumes[channel], kMaxVolume)) << (8 * channel);
    }
    gVolumes = packed;
    if (gPlaying) JsVolumes(packed);
}

// Only noVolumeSlide 0 is served: every effect of the module plays, volume slides included.
void PlayModule(uint16_t& status, uint16_t device, uint16_t rate, uint16_t /*noVolumeSlide*/,
                uint16_t endMode, std::string_view fileName) {
    if (gPlaying) {
        status = kPlayStatusAlreadyPlaying;
        return;
    }
    std::vector<uint8_t> bytes;
    status = ReadModule(fileName, bytes);
    if (status != kPlayStatusPlaying) return;
    gPlaying = true;
    lifecycle::AddEndHook(EndPlayer);
    // A device that is not listed here has no sound of its own: the module plays silently.
    if (device != kDevicePcSpeaker && device != kDeviceSoundBlaster) return;
    const int32_t rateHz = std::clamp<int32_t>(rate, player::kMinRateHz, player::kMaxRateHz);
    JsPlay(bytes.data(), static_cast<int>(bytes.size()), rateHz, endMode == kEndModeLoop ? 1 : 0,
           device == kDevicePcSpeaker ? 1 : 0, gVolumes);
}

void StopMusic() {
    if (!gPlaying) return;
    gPlaying = false;
    JsStop();
}

}  // namespace corvo
