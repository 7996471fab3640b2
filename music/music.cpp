// StartMusic and FadeMusic over the module player's operations. No failure of the music stops
// the program: a failed start only writes its line.
#include "music/music.h"

#include "music/device_menu.h"
#include "platform/player.h"
#include "screen/console.h"

namespace corvo {

bool StartMusic() {
    uint16_t device = 0;
    uint16_t status = 0;
    PlayerInit();
    ChooseDevice(device);
    if (device == kDeviceNoSound) return false;
    if (device == kDevicePcSpeaker) WriteLineEnd();
    SetVolumes(255, 255, 255, 255);
    PlayModule(status, device, kMusicRateHz, 0, kEndModeLoop, kModuleFileName);
    switch (status) {
        case kPlayStatusFileError:
        case kPlayStatusAlreadyPlaying:
            WriteText(std::string_view());
            WriteLineEnd();
            break;
        case kPlayStatusNoMemory:
            WriteText(std::string_view("Insufficient memory for sound!"));
            WriteLineEnd();
            break;
        default:
            break;
    }
    return true;
}

void FadeMusic(uint16_t startLevel, uint16_t endLevel) {
    uint16_t level = startLevel;
    do {
        --level;
        SetVolumes(level, level, level, level);
        WaitMs(kMusicFadeStepMs);
    } while (level != endLevel);
}

}  // namespace corvo
