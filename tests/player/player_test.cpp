// The SDL player through its five operations: the device list with and without an audio output,
// every status on real files, playback captured through SDL's disk driver, the stop and its
// release on a thread of its own, and the quiet of standard error.
#include "platform/player.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "hosts/module/output_character.h"
#include "hosts/module/renderer.h"
#include "hosts/player/audio_output.h"
#include "hosts/player/player_state.h"
#include "hosts/test/test_host.h"
#include "music/device_menu.h"
#include "platform/lifecycle.h"
#include "tests/player/module_files.h"
#include "tests/support/program_state.h"

namespace corvo {
namespace {

namespace fs = std::filesystem;
using playertest::CommittedModule;
using playertest::TemporaryFolder;
using playertest::WriteFile;

constexpr uint16_t kRateHz = 10000;
constexpr uint16_t kLoop = 4;
constexpr const char* kModule = "vododara.dat";

// The disk driver's capture: 16-bit samples at the device's rate, the device's channels side by
// side. SDL 2 opens the device at the rate and channels asked for and reports no format of its
// own; SDL 3 opens it at its own (at least CD rate and stereo), reports that, and converts.
struct CaptureFormat {
    int rateHz = kRateHz;
    int channels = 1;
    std::size_t BytesPerSecond() const { return static_cast<std::size_t>(rateHz) * channels * 2; }
    // A span of bytes of the player's own output (16-bit mono at kRateHz) in the capture.
    std::size_t Bytes(std::size_t playerBytes) const {
        const std::size_t frames = playerBytes / 2;
        return (frames * static_cast<std::size_t>(rateHz) + kRateHz - 1) / kRateHz * channels * 2;
    }
};

class Player : public ::testing::Test {
  protected:
    void SetUp() override {
        testhost::Reset();
        lifecycle::ResetEndHooks();
        lifecycle::ResetEndNotes();
        testhost::SetStandardOutputIsDisplay(false);
        SetVolumes(255, 255, 255, 255);
    }
    void TearDown() override {
        StopMusic();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
        unsetenv("SDL_AUDIO_DISK_TIMESCALE");
    }
    static void UseDriver(const char* driver) { setenv("SDL_AUDIODRIVER", driver, 1); }
    // SDL's disk driver writes what the device plays into the capture, as fast as it can (SDL 2
    // and SDL 3 name the setting differently); the module is ready in the current folder.
    // Returns the capture's format.
    CaptureFormat CaptureInto(const fs::path& capture);

    TemporaryFolder folder_;
};

CaptureFormat Player::CaptureInto(const fs::path& capture) {
    UseDriver("disk");
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    setenv("SDL_AUDIO_DISK_TIMESCALE", "0", 1);
    PlayerInit();
    player::FinishRelease();  // the probe's close, before SDL's audio is started here again
    WriteFile(folder_.Path(), kModule, CommittedModule());
    CaptureFormat format;
    EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    SDL_AudioSpec device{};
    if (SDL_GetNumAudioDevices(0) > 0 && SDL_GetAudioDeviceSpec(0, 0, &device) == 0 &&
        device.freq > 0) {
        EXPECT_EQ(device.format, AUDIO_S16SYS);
        format.rateHz = device.freq;
        format.channels = device.channels;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return format;
}

std::string Entry(char letter, std::string_view name) {
    std::string line = std::string(1, letter) + ".    " + std::string(name);
    line.append(27 - line.size(), ' ');
    return line + "\r\n";
}

const std::string kPrompt = "\n\rSelect an output device : ";

TEST_F(Player, WithAnAudioOutputTheSoundBlasterIsListed) {
    UseDriver("dummy");
    PlayerInit();
    EXPECT_EQ(testhost::StandardOutputLog(), "") << "PlayerInit prints nothing";
    testhost::TypeKeys("H7\r\x1b");
    testhost::TypeKeys(std::string("\0\x48", 2));
    testhost::TypeKeys("bh");
    uint16_t device = 0;
    ChooseDevice(device);
    EXPECT_EQ(device, kDeviceSoundBlaster);
    EXPECT_EQ(testhost::StandardOutputLog(), Entry('a', "PC Speaker") +
                                                 Entry('h', "Sound Blaster   (220)") +
                                                 Entry('p', "No sound") + kPrompt + "h\r\n");
}

TEST_F(Player, WithoutAnAudioOutputOnlyTheSpeakerAndNoSoundAreListed) {
    UseDriver("no-such-driver");
    PlayerInit();
    testhost::TypeKeys("hp");
    uint16_t device = 0;
    ChooseDevice(device);
    EXPECT_EQ(device, kDeviceNoSound);
    EXPECT_EQ(testhost::StandardOutputLog(),
              Entry('a', "PC Speaker") + Entry('p', "No sound") + kPrompt + "\r\n");
}

TEST_F(Player, EveryFileGivesItsStatus) {
    UseDriver("dummy");
    PlayerInit();
    const auto module = CommittedModule();
    const fs::path dir = folder_.Path();
    WriteFile(dir, "empty.dat", {});
    WriteFile(dir, "header.dat", std::span(module).first(player::kModHeaderBytes));
    WriteFile(dir, "cut.dat", std::span(module).first(module.size() - 1));
    std::vector<uint8_t> garbage(module.size(), 0x5a);
    WriteFile(dir, "garbage.dat", garbage);
    WriteFile(dir, "large.dat", module);
    fs::resize_file(dir / "large.dat", player::kMaxModuleFileBytes + 1);
    fs::create_directory(dir / "folder.dat");
    const std::string longName(53, 'x');
    WriteFile(dir, longName, module);
    WriteFile(dir, kModule, module);
    // What each failure says on standard error at the end, after "no music: ".
    const std::string at = fs::canonical(dir).string() + "/";
    const std::string notModule = " is not a module the player can play (";
    const std::string badName = "the module's name is not a relative name of 1 to 52 characters";
    struct Case {
        std::string name;
        uint16_t status;
        std::string note;  // the start of the note; empty when none is kept
    };
    const Case cases[] = {
        {"missing.dat", kPlayStatusFileError, "missing.dat not found; looked in ./missing.dat, "},
        {"empty.dat", kPlayStatusFileError, at + "empty.dat" + notModule},
        {"header.dat", kPlayStatusFileError, at + "header.dat" + notModule},
        {"cut.dat", kPlayStatusFileError, at + "cut.dat" + notModule},
        {"garbage.dat", kPlayStatusFileError, at + "garbage.dat" + notModule},
        {"folder.dat", kPlayStatusFileError, at + "folder.dat is not a regular file"},
        {longName, kPlayStatusFileError, badName},
        {"large.dat", kPlayStatusNoMemory,
         at + "large.dat is larger than the player's limit of 4 MiB"},
        {(dir / kModule).string(), kPlayStatusFileError, badName},  // only relative names
        {kModule, kPlayStatusPlaying, ""},
    };
    for (const auto& c : cases) {
        lifecycle::ResetEndNotes();
        uint16_t status = 99;
        PlayModule(status, kDeviceSoundBlaster, kRateHz, 0, kLoop, c.name);
        EXPECT_EQ(status, c.status) << c.name << ": " << player::LastPlayerFailure();
        EXPECT_EQ(player::PlayerPlaying(), c.status == kPlayStatusPlaying) << c.name;
        const auto notes = lifecycle::EndNotes();
        if (c.note.empty()) {
            EXPECT_TRUE(notes.empty()) << c.name;
        } else {
            ASSERT_EQ(notes.size(), 1u) << c.name;
            EXPECT_EQ(notes[0].rfind("no music: " + c.note, 0), 0u) << notes[0];
        }
    }
    EXPECT_TRUE(player::PlayerOutputOpen());
    uint16_t status = 99;
    PlayModule(status, kDevicePcSpeaker, kRateHz, 0, kLoop, "missing.dat");
    EXPECT_EQ(status, kPlayStatusAlreadyPlaying);
    EXPECT_TRUE(player::PlayerPlaying());
    EXPECT_TRUE(player::PlayerOutputOpen());
    StopMusic();
    EXPECT_FALSE(player::PlayerPlaying());
    EXPECT_FALSE(player::PlayerOutputOpen());
    StopMusic();  // nothing plays: nothing happens
    PlayModule(status, kDeviceSoundBlaster, kRateHz, 0, kLoop, kModule);
    EXPECT_EQ(status, kPlayStatusPlaying) << "a stopped player starts again";
}

// Without a file in the current folder the module is looked for in the program's data folders,
// the executable's own folder last; when none holds it, the failure names every place.
TEST_F(Player, AModuleNotInTheCurrentFolderIsLookedForBesideTheProgram) {
    UseDriver("dummy");
    PlayerInit();
    const fs::path programFolder = fs::read_symlink("/proc/self/exe").parent_path();
    const std::string name = "beside-" + std::to_string(::getpid()) + ".dat";
    uint16_t status = 99;
    PlayModule(status, kDeviceSoundBlaster, kRateHz, 0, kLoop, name);
    EXPECT_EQ(status, kPlayStatusFileError);
    const std::string failure(player::LastPlayerFailure());
    EXPECT_EQ(failure.rfind("open(" + name + "): not found; looked in ./" + name + ", ", 0), 0u)
        << failure;
    EXPECT_NE(failure.find((programFolder / name).string()), std::string::npos) << failure;

    WriteFile(programFolder, name, CommittedModule());
    PlayModule(status, kDeviceSoundBlaster, kRateHz, 0, kLoop, name);
    fs::remove(programFolder / name);
    EXPECT_EQ(status, kPlayStatusPlaying) << player::LastPlayerFailure();
}

TEST_F(Player, WithoutAnAudioOutputTheChosenDevicePlaysSilently) {
    UseDriver("no-such-driver");
    PlayerInit();
    WriteFile(folder_.Path(), kModule, CommittedModule());
    uint16_t status = 99;
    PlayModule(status, kDevicePcSpeaker, kRateHz, 0, kLoop, kModule);
    EXPECT_EQ(status, kPlayStatusPlaying);
    EXPECT_TRUE(player::PlayerPlaying());
    EXPECT_FALSE(player::PlayerOutputOpen());
    EXPECT_NE(player::LastPlayerFailure().find("SDL_"), std::string_view::npos)
        << player::LastPlayerFailure();
    PlayModule(status, kDevicePcSpeaker, kRateHz, 0, kLoop, kModule);
    EXPECT_EQ(status, kPlayStatusAlreadyPlaying);
}

TEST_F(Player, TheEndHooksReleaseThePlayer) {
    UseDriver("dummy");
    PlayerInit();
    WriteFile(folder_.Path(), kModule, CommittedModule());
    uint16_t status = 99;
    PlayModule(status, kDeviceSoundBlaster, kRateHz, 0, kLoop, kModule);
    ASSERT_EQ(status, kPlayStatusPlaying);
    lifecycle::RunEndHooks();
    EXPECT_FALSE(player::PlayerPlaying());
    EXPECT_FALSE(player::PlayerOutputOpen());
    EXPECT_FALSE(player::PlayerReleasing());
}

// The capture file's size lags what the callback rendered by the disk driver's write buffer (up
// to 8 KiB of the player's output), and one buffer may have been in the making at the old volume.
constexpr std::size_t kCaptureSlackBytes = 8192 + 2 * player::kOutputBufferFrames * 2;

std::size_t FileBytes(const fs::path& path) {
    std::error_code error;
    const auto bytes = fs::file_size(path, error);
    return error ? 0 : static_cast<std::size_t>(bytes);
}

// Waits (in real time, bounded) until the capture holds at least the given bytes.
bool WaitForCapture(const fs::path& path, std::size_t bytes) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (FileBytes(path) < bytes) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The first channel's 16-bit samples of the capture from fromByte up to toByte or its end (the
// player's mono output is on every channel alike).
std::vector<int16_t> Samples(const fs::path& path, const CaptureFormat& format,
                             std::size_t fromByte, std::size_t toByte) {
    const std::size_t frameBytes = 2 * static_cast<std::size_t>(format.channels);
    fromByte = (fromByte + frameBytes - 1) / frameBytes * frameBytes;
    toByte = std::min(toByte, FileBytes(path)) / frameBytes * frameBytes;
    if (toByte <= fromByte) return {};
    std::vector<int16_t> interleaved((toByte - fromByte) / 2);
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(fromByte));
    in.read(reinterpret_cast<char*>(interleaved.data()),
            static_cast<std::streamsize>(interleaved.size() * 2));
    interleaved.resize(static_cast<std::size_t>(in.gcount()) / 2);
    std::vector<int16_t> samples;
    for (std::size_t i = 0; i + format.channels <= interleaved.size(); i += format.channels) {
        samples.push_back(interleaved[i]);
    }
    return samples;
}

// The player's own output (16-bit mono at kRateHz) as the device plays it: converted by SDL's
// own audio stream to the capture's format, as SDL converts what the callback renders (nothing
// changes where the format is the player's own). The first channel's samples.
std::vector<int16_t> AsCaptured(const std::vector<int16_t>& output, const CaptureFormat& format) {
    SDL_AudioStream* stream = SDL_NewAudioStream(
        AUDIO_S16SYS, 1, kRateHz, AUDIO_S16SYS, static_cast<Uint8>(format.channels), format.rateHz);
    EXPECT_NE(stream, nullptr) << SDL_GetError();
    if (stream == nullptr) return {};
    EXPECT_EQ(SDL_AudioStreamPut(stream, output.data(), static_cast<int>(output.size() * 2)), 0);
    EXPECT_EQ(SDL_AudioStreamFlush(stream), 0);
    std::vector<int16_t> interleaved(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream)) /
                                     2);
    const int got =
        SDL_AudioStreamGet(stream, interleaved.data(), static_cast<int>(interleaved.size() * 2));
    SDL_FreeAudioStream(stream);
    interleaved.resize(got > 0 ? static_cast<std::size_t>(got) / 2 : 0);
    std::vector<int16_t> samples;
    for (std::size_t i = 0; i + format.channels <= interleaved.size(); i += format.channels) {
        samples.push_back(interleaved[i]);
    }
    return samples;
}

int16_t Peak(const std::vector<int16_t>& samples) {
    int16_t peak = 0;
    for (int16_t s : samples) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
    return peak;
}

// The output must take the renderer's samples as they are: signed 16-bit mono at the rate asked.
// One opened by the dummy driver is, and any other form is refused by name.
TEST(AudioOutput, OnlyTheRenderersSampleFormatIsTaken) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string failure;
    ASSERT_TRUE(player::StartAudioSubsystem(failure)) << failure;
    const SDL_AudioDeviceID device = player::OpenAudioOutput(kRateHz, nullptr, nullptr, failure);
    EXPECT_NE(device, 0u) << failure;
    if (device != 0) SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    unsetenv("SDL_AUDIODRIVER");

    SDL_AudioSpec spec{};
    spec.format = AUDIO_S16SYS;
    spec.channels = 1;
    spec.freq = kRateHz;
    EXPECT_EQ(player::OutputSpecProblem(spec, kRateHz), "");
    const struct {
        SDL_AudioFormat format;
        Uint8 channels;
        int freq;
    } kWrong[] = {
        {AUDIO_F32SYS, 1, kRateHz}, {AUDIO_U16SYS, 1, kRateHz}, {AUDIO_S8, 1, kRateHz},
        {AUDIO_S16SYS, 2, kRateHz}, {AUDIO_S16SYS, 1, 48000},
    };
    for (const auto& wrong : kWrong) {
        spec.format = wrong.format;
        spec.channels = wrong.channels;
        spec.freq = wrong.freq;
        EXPECT_NE(player::OutputSpecProblem(spec, kRateHz), "")
            << "format " << wrong.format << ", " << int{wrong.channels} << " channels at "
            << wrong.freq;
    }
}

// SDL's disk driver writes what the callback renders to a file, here as fast as it can.
TEST_F(Player, EachDeviceIsHeardFadesToSilenceAndStops) {
    for (const uint16_t device : {kDeviceSoundBlaster, kDevicePcSpeaker}) {
        SCOPED_TRACE(device == kDevicePcSpeaker ? "PC speaker" : "Sound Blaster");
        const fs::path capture = folder_.Path() / ("capture" + std::to_string(device) + ".raw");
        const CaptureFormat format = CaptureInto(capture);
        SetVolumes(255, 255, 255, 255);
        uint16_t status = 99;
        PlayModule(status, device, kRateHz, 0, kLoop, kModule);
        ASSERT_EQ(status, kPlayStatusPlaying) << player::LastPlayerFailure();
        ASSERT_TRUE(player::PlayerOutputOpen()) << player::LastPlayerFailure();
        ASSERT_TRUE(WaitForCapture(capture, 4 * format.BytesPerSecond()));

        SetVolumes(0, 0, 0, 0);
        const std::size_t faded = FileBytes(capture);
        ASSERT_TRUE(WaitForCapture(capture, faded + 2 * format.BytesPerSecond()));
        StopMusic();
        lifecycle::RunEndHooks();
        const std::size_t stopped = FileBytes(capture);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(FileBytes(capture), stopped) << "output goes on after the release";

        EXPECT_GT(Peak(Samples(capture, format, 0, faded)), 8000) << "the module is not heard";
        EXPECT_EQ(Peak(Samples(capture, format, faded + format.Bytes(kCaptureSlackBytes), stopped)),
                  0)
            << "the fade did not silence it";
    }
}

// The stop is heard where it was made, as every volume change is, one buffer after it: so the
// exit's fade is heard to its last step, and only then the output ends. Through SDL's disk driver
// at a device's own pace: silence (volume 0), then full volume, and 40 ms later StopMusic. The
// capture holds those 40 ms of music (within 5 ms of the calls' own spans), then silence to its end
// (at least 50 ms of it); a stop that cut the buffer short of its time keeps only what the last
// buffer before it held.
TEST_F(Player, TheStopIsHeardWhereItWasMade) {
    const fs::path capture = folder_.Path() / "stop.raw";
    const CaptureFormat format = CaptureInto(capture);
    unsetenv("SDL_DISKAUDIODELAY");
    unsetenv("SDL_AUDIO_DISK_TIMESCALE");
    SetVolumes(255, 255, 255, 255);
    uint16_t status = 99;
    PlayModule(status, kDeviceSoundBlaster, kRateHz, 0, kLoop, kModule);
    ASSERT_EQ(status, kPlayStatusPlaying) << player::LastPlayerFailure();
    ASSERT_TRUE(player::PlayerOutputOpen()) << player::LastPlayerFailure();
    ASSERT_TRUE(WaitForCapture(capture, 2 * format.BytesPerSecond()));
    SetVolumes(0, 0, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Each call is placed at some moment while it runs: the music heard lies between the
    // shortest and the longest span the two calls allow, however busy the machine (a sanitizer's
    // slow StopMusic included).
    const auto beforeLoud = std::chrono::steady_clock::now();
    SetVolumes(255, 255, 255, 255);
    const auto afterLoud = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    const auto beforeStop = std::chrono::steady_clock::now();
    StopMusic();
    const auto afterStop = std::chrono::steady_clock::now();
    const auto spanMs = [](auto from, auto to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    const double shortestMs = spanMs(afterLoud, beforeStop);
    const double longestMs = spanMs(beforeLoud, afterStop);
    lifecycle::RunEndHooks();

    const std::vector<int16_t> samples = Samples(capture, format, 0, FileBytes(capture));
    const auto msFrames = static_cast<std::size_t>(format.rateHz / 1000);
    std::size_t end = samples.size();
    while (end > 0 && samples[end - 1] == 0) --end;
    std::size_t start = end;
    // The burst begins after the silence: 20 ms without a sample beyond one 8-bit step.
    constexpr int kEightBitStep = 256;
    std::size_t quiet = 0;
    while (start > 0 && quiet < 20 * msFrames) {
        --start;
        quiet = std::abs(samples[start]) <= kEightBitStep ? quiet + 1 : 0;
    }
    start += quiet;
    const double heardMs = static_cast<double>(end - start) / static_cast<double>(msFrames);
    EXPECT_GE(samples.size() - end, 50 * msFrames) << "the output ends without silence";
    // Within one 5 ms placement of the timeline on either side.
    EXPECT_GE(heardMs, shortestMs - 5.0) << "the music before the stop is cut short";
    EXPECT_LE(heardMs, longestMs + 5.0) << "the music goes on past the stop";
}

// The volumes' contract as the device hears it: volume v plays every channel at v/256 of the
// module's own level (255 is a hair below full, 128 exactly half). The capture's first second
// against the module rendered here at that gain, shaped as the Sound Blaster does and converted
// as SDL converts the player's output for the device; the two may part only where a sum rounds
// across an 8-bit step, a sample in many hundreds.
TEST_F(Player, AVolumeIsThatManyTwoHundredFiftySixthsOfTheModule) {
    const std::size_t frames = kRateHz;
    for (const uint16_t volume : {255, 128, 64}) {
        SCOPED_TRACE("volume " + std::to_string(volume));
        const fs::path capture = folder_.Path() / ("volume" + std::to_string(volume) + ".raw");
        const CaptureFormat format = CaptureInto(capture);
        SetVolumes(volume, volume, volume, volume);
        uint16_t status = 99;
        PlayModule(status, kDeviceSoundBlaster, kRateHz, 0, kLoop, kModule);
        ASSERT_EQ(status, kPlayStatusPlaying) << player::LastPlayerFailure();
        // SDL's audio thread writes silence while the device is still paused after its open: the
        // capture begins where the music does, at its first sound, as the render below does.
        const std::size_t silenceFrames = 8 * player::kOutputBufferFrames;
        const std::size_t wanted = format.Bytes((silenceFrames + frames) * 2);
        ASSERT_TRUE(WaitForCapture(capture, wanted));
        StopMusic();
        lifecycle::RunEndHooks();
        const auto fromFirstSound = [](std::vector<int16_t> samples) {
            samples.erase(samples.begin(),
                          std::find_if(samples.begin(), samples.end(),
                                       [](int16_t sample) { return sample != 0; }));
            return samples;
        };
        const std::size_t compared = format.Bytes(frames * 2) / 2 / format.channels;
        std::vector<int16_t> heard = fromFirstSound(Samples(capture, format, 0, wanted));
        ASSERT_GE(heard.size(), compared);
        heard.resize(compared);

        const std::vector<uint8_t> module = CommittedModule();
        auto loaded = player::LoadModule(module, kRateHz, true);
        ASSERT_EQ(loaded.result, player::LoadResult::kLoaded) << loaded.failure;
        const float gain = static_cast<float>(volume) / 256.0f;
        std::vector<float> mix(silenceFrames + frames);
        loaded.renderer->Render({gain, gain, gain, gain}, mix);
        std::vector<int16_t> output(mix.size());
        player::OutputShaper(player::OutputCharacter::kSoundBlaster, kRateHz).Shape(mix, output);
        std::vector<int16_t> expected = fromFirstSound(AsCaptured(output, format));
        ASSERT_GE(expected.size(), compared);
        expected.resize(compared);

        std::size_t parted = 0;
        for (std::size_t i = 0; i < compared; ++i) {
            ASSERT_LE(std::abs(heard[i] - expected[i]), 256) << "sample " << i;
            parted += heard[i] != expected[i];
        }
        EXPECT_GT(Peak(expected), 4 * 256) << "the module is not heard";
        EXPECT_LE(parted, compared / 500) << parted << " samples differ";
    }
}

// SDL's close waits for its audio thread, which sleeps two buffers to drain; StopMusic must not
// wait for it. Holding the device's lock stalls the audio thread and any close, so a StopMusic
// that closed the device itself could not return until the lock is given back.
TEST_F(Player, StopMusicSilencesAtOnceAndTheEndHookFinishesTheRelease) {
    const fs::path capture = folder_.Path() / "capture.raw";
    const CaptureFormat format = CaptureInto(capture);
    uint16_t status = 99;
    PlayModule(status, kDeviceSoundBlaster, kRateHz, 0, kLoop, kModule);
    ASSERT_EQ(status, kPlayStatusPlaying) << player::LastPlayerFailure();
    const uint32_t device = player::PlayerOutputDevice();
    ASSERT_NE(device, 0u) << player::LastPlayerFailure();
    ASSERT_TRUE(WaitForCapture(capture, 2 * format.BytesPerSecond()));
    // The intro opens quietly: hats and the bell.
    EXPECT_GT(Peak(Samples(capture, format, 0, 2 * format.BytesPerSecond())), 4000)
        << "the module is not heard";

    SDL_LockAudioDevice(device);
    auto stop = std::async(std::launch::async, StopMusic);
    const bool returned = stop.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    const std::size_t stopped = FileBytes(capture);
    const bool releasing = returned && player::PlayerReleasing();
    SDL_UnlockAudioDevice(device);
    stop.wait();
    ASSERT_TRUE(returned) << "StopMusic waits for the output's close";
    EXPECT_TRUE(releasing);
    EXPECT_FALSE(player::PlayerPlaying());
    EXPECT_FALSE(player::PlayerOutputOpen());
    StopMusic();  // a second stop does nothing

    lifecycle::RunEndHooks();
    EXPECT_FALSE(player::PlayerReleasing()) << "the end hook leaves the release running";
    const std::size_t released = FileBytes(capture);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(FileBytes(capture), released) << "the output is still open after the end hook";
    EXPECT_EQ(Peak(Samples(capture, format, stopped + format.Bytes(kCaptureSlackBytes), released)),
              0)
        << "music after StopMusic";

    PlayModule(status, kDeviceSoundBlaster, kRateHz, 0, kLoop, kModule);
    EXPECT_EQ(status, kPlayStatusPlaying) << "a released player starts again";
    EXPECT_TRUE(player::PlayerOutputOpen()) << player::LastPlayerFailure();
}

// ALSA and the other back ends write to standard error when no device opens; none of it may
// reach the display.
TEST_F(Player, NothingReachesStandardError) {
    const fs::path errors = folder_.Path() / "stderr.txt";
    const int saved = dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ASSERT_GE(dup2(file, STDERR_FILENO), 0);
    close(file);
    WriteFile(folder_.Path(), kModule, CommittedModule());
    for (const char* driver : {"alsa", "pulseaudio", "no-such-driver"}) {
        UseDriver(driver);
        PlayerInit();
        uint16_t status = 99;
        PlayModule(status, kDeviceSoundBlaster, kRateHz, 0, kLoop, kModule);
        StopMusic();
        PlayModule(status, kDevicePcSpeaker, kRateHz, 0, kLoop, "missing.dat");
    }
    uint16_t status = 99;
    PlayModule(status, kDeviceSoundBlaster, kRateHz, 0, kLoop, "garbage-free-missing.dat");
    dup2(saved, STDERR_FILENO);
    close(saved);
    EXPECT_EQ(FileBytes(errors), 0u);
}

}  // namespace
}  // namespace corvo
