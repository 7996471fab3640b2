// The device choice, the module start and its statuses, and the volume fades, on the recording
// player and the virtual clock.
#include "music/music.h"

#include <gtest/gtest.h>

#include "platform/player.h"
#include "scenario.h"

namespace corvo {
namespace {

using recplayer::Call;
using testing::kMs;
using testing::RowText;

// Each test scripts the keys and the player's answers, runs the music code, and then checks the
// calls the recording player noted and the text written.
class MusicTest : public testing::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        SetCtrlBreakCheck(false);
    }
    // Copies the recorded calls of one kind in the order they were made, so an index into the
    // result is that call's turn among its kind.
    std::vector<Call> CallsOf(Call::Kind kind) const {
        std::vector<Call> calls;
        for (const auto& call : recplayer::Calls())
            if (call.kind == kind) calls.push_back(call);
        return calls;
    }
};

TEST_F(MusicTest, TheDeviceListAndPromptAsWritten) {
    // Sends the output to where RedirectedOutput can return it, so the text is compared byte for
    // byte, line ends included.
    testhost::SetStandardOutputIsDisplay(false);
    // Upper case, a digit, Enter, an unlisted entry's letter and an extended key are ignored.
    testhost::TypeKeys("H1\rb" + testing::Key(0, 'h') + "h");
    StartMusic();
    // The ignored keys leave no trace here: only the accepted h is echoed. The line end before the
    // prompt is \n\r, the reverse of the others.
    EXPECT_EQ(testhost::RedirectedOutput(),
              "a.    PC Speaker           \r\n"
              "h.    Sound Blaster   (220)\r\n"
              "p.    No sound             \r\n"
              "\n\rSelect an output device : h\r\n");
    const auto plays = CallsOf(Call::kPlay);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].device, kDeviceSoundBlaster);
    EXPECT_EQ(plays[0].rate, 10000);
    EXPECT_EQ(plays[0].noVolumeSlide, 0);
    EXPECT_EQ(plays[0].endMode, 4);
    EXPECT_EQ(plays[0].fileName, "vododara.dat");
    // The volumes are set before the start.
    ASSERT_GE(recplayer::Calls().size(), 4u);
    // The index is exact: two other calls come before the volumes, and all four are set to 255.
    EXPECT_EQ(recplayer::Calls()[2].kind, Call::kSetVolumes);
    EXPECT_EQ(recplayer::Calls()[2].volumes, (std::array<uint16_t, 4>{255, 255, 255, 255}));
}

TEST_F(MusicTest, WithoutAnAudioOutputOnlyThePcSpeakerAndNoSoundAreListed) {
    std::array<bool, 15> present{};
    // Only the PC Speaker is marked present, yet "No sound" is listed as well, so there is a
    // choice on a machine without audio.
    present[kDevicePcSpeaker] = true;
    recplayer::SetDevicesPresent(present);
    testhost::SetStandardOutputIsDisplay(false);
    // The h that chose the Sound Blaster in the full list is now unlisted and ignored; the a after
    // it makes the choice.
    testhost::TypeKeys("ha");
    StartMusic();
    EXPECT_EQ(testhost::RedirectedOutput(),
              "a.    PC Speaker           \r\n"
              "p.    No sound             \r\n"
              "\n\rSelect an output device : a\r\n");
}

TEST_F(MusicTest, WhatEachOutcomeLeavesOnTheScreen) {
    struct Case {
        const char* name;
        char key;
        uint16_t status;
        uint8_t rowAfter;      // the cursor row when StartMusic returns
        std::string lastLine;  // the row above the cursor
    };
    // The list takes rows 1-3, the prompt row 5; the echo's line end leaves the cursor on row 6.
    const Case cases[] = {
        {"Sound Blaster, playing", 'h', kPlayStatusPlaying, 6, "Select an output device : h"},
        {"PC Speaker adds an empty line", 'a', kPlayStatusPlaying, 7, ""},
        {"a file error writes an empty line", 'h', kPlayStatusFileError, 7, ""},
        {"already playing writes an empty line", 'h', kPlayStatusAlreadyPlaying, 7, ""},
        {"too little memory says so", 'h', kPlayStatusNoMemory, 7,
         "Insufficient memory for sound!"},
        {"an unknown status writes nothing", 'h', 3, 6, "Select an output device : h"},
    };
    for (const auto& c : cases) {
        // Each case needs an empty screen and a fresh player, since the expected rows count from
        // the top; the Ctrl-Break setting is then made again as in SetUp.
        testsupport::ResetProgram();
        SetCtrlBreakCheck(false);
        recplayer::SetPlayStatus(c.status);
        testhost::TypeKeys(std::string(1, c.key));
        StartMusic();
        EXPECT_EQ(CursorRow(), c.rowAfter) << c.name;
        EXPECT_EQ(CursorColumn(), 1) << c.name;
        // The row above the cursor shows what was written last. With too little memory, the
        // message stands on row 6 and the cursor on row 7; with status 3 nothing follows the echo,
        // so row 5 still shows the prompt.
        const std::string above = RowText(ConsoleModel(), c.rowAfter - 1);
        EXPECT_EQ(above.substr(0, c.lastLine.size()), c.lastLine) << c.name;
        // The rest of the 80 columns must be blank; for an empty lastLine this checks the whole
        // row.
        EXPECT_EQ(above.substr(c.lastLine.size()), std::string(80 - c.lastLine.size(), ' '))
            << c.name;
    }
}

TEST_F(MusicTest, FadesStepTheLevelsTenMsApart) {
    struct Case {
        uint16_t start, end;
    };
    for (const auto c : {Case{200, 100}, Case{63, 0}}) {
        testsupport::ResetProgram();
        FadeMusic(c.start, c.end);
        const auto steps = CallsOf(Call::kSetVolumes);
        // The start level itself is not set again, but the end level is: 200 to 100 gives 100
        // calls, from 199 down to 100.
        ASSERT_EQ(steps.size(), static_cast<std::size_t>(c.start - c.end)) << c.start;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const uint16_t level = static_cast<uint16_t>(c.start - 1 - i);
            EXPECT_EQ(steps[i].volumes, (std::array<uint16_t, 4>{level, level, level, level}));
            // The first step comes at once and each wait follows its step, so call i falls at i
            // times 10 ms.
            EXPECT_EQ(steps[i].atNs, i * 10 * kMs);
        }
        // The last step is also followed by a wait: from 63 to 0 the final call comes at 620 ms
        // and the fade returns at 630 ms.
        EXPECT_EQ(testhost::NowNs(), (c.start - c.end) * 10 * kMs);
    }
}

}  // namespace
}  // namespace corvo
