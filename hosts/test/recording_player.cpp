// The recording module player: the devices a test chooses, no sound, and a log of calls that
// tests compare with the timeline the program is written to follow.
#include "hosts/test/recording_player.h"

#include "platform/host.h"
#include "platform/lifecycle.h"
#include "platform/player.h"

namespace corvo {
namespace {

// One instance holds both what a test sets up and what the player functions log, so a test's
// choices and the calls it checks are reset together.
struct RecordingState {
    std::array<bool, kDeviceEntries> present{};
    uint16_t playStatus = kPlayStatusPlaying;
    std::vector<recplayer::Call> calls;
    bool playing = false;
    std::array<uint16_t, 4> volumes{};
};

RecordingState gRecording;

// The reference points into the vector and holds only until the next Record or Reset, so callers
// fill in their fields at once.
recplayer::Call& Record(recplayer::Call::Kind kind) {
    recplayer::Call call;
    call.kind = kind;
    call.atNs = host::NowNs();
    gRecording.calls.push_back(call);
    return gRecording.calls.back();
}

// The error stop and the signal exits stop what still plays.
void ReleaseAtEnd() {
    // Without this check, a program that had already stopped its music would get a second kStop in
    // the log at its end.
    if (gRecording.playing) StopMusic();
}

}  // namespace

namespace recplayer {

void Reset() {
    gRecording = RecordingState{};
    gRecording.present[kDevicePcSpeaker] = true;
    gRecording.present[kDeviceSoundBlaster] = true;
}

void SetDevicesPresent(const std::array<bool, kDeviceEntries>& present) {
    gRecording.present = present;
}
void SetPlayStatus(uint16_t status) { gRecording.playStatus = status; }
// This is the live log, not a copy: it grows with later calls and Reset empties it.
const std::vector<Call>& Calls() { return gRecording.calls; }
bool Playing() { return gRecording.playing; }
std::array<uint16_t, 4> Volumes() { return gRecording.volumes; }

}  // namespace recplayer

void PlayerInit() { Record(recplayer::Call::kInit); }

std::array<bool, kDeviceEntries> DevicesPresent() {
    Record(recplayer::Call::kDevicesPresent);
    return gRecording.present;
}

void SetVolumes(uint16_t volume1, uint16_t volume2, uint16_t volume3, uint16_t volume4) {
    gRecording.volumes = {volume1, volume2, volume3, volume4};
    Record(recplayer::Call::kSetVolumes).volumes = gRecording.volumes;
}

void PlayModule(uint16_t& status, uint16_t device, uint16_t rate, uint16_t noVolumeSlide,
                uint16_t endMode, std::string_view fileName) {
    // Logged before the playing check, so a refused call appears in the log with its arguments
    // too.
    auto& call = Record(recplayer::Call::kPlay);
    call.device = device;
    call.rate = rate;
    call.noVolumeSlide = noVolumeSlide;
    call.endMode = endMode;
    call.fileName = std::string(fileName);
    if (gRecording.playing) {
        // The status the test set is not used here, and playing stays true for the earlier module.
        status = kPlayStatusAlreadyPlaying;
        return;
    }
    status = gRecording.playStatus;
    // With any other status set by the test, nothing counts as playing and no end hook is added.
    gRecording.playing = status == kPlayStatusPlaying;
    if (gRecording.playing) lifecycle::AddEndHook(ReleaseAtEnd);
}

void StopMusic() {
    // Logged even when nothing plays.
    Record(recplayer::Call::kStop);
    gRecording.playing = false;
}

}  // namespace corvo
