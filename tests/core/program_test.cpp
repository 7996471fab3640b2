// Whole runs from RunProgram: the Esc path and a questionnaire path on the virtual clock against
// the durations they are written to take, the no-sound path, and the display put back at the end.
#include "app/program.h"

#include <gtest/gtest.h>

#include "platform/player.h"
#include "scenario.h"
#include "screen/images.h"

namespace corvo {
namespace {

using recplayer::Call;
using testing::Key;
using testing::kMs;

constexpr uint64_t kFadeNs = 960 * kMs;
constexpr uint64_t kWipeNs = 3000 * kMs;  // 210 retraces at 70 Hz

class ProgramRunTest : public testing::ProgramTest {
  protected:
    std::vector<Call> CallsOf(Call::Kind kind) const {
        std::vector<Call> calls;
        for (const auto& call : recplayer::Calls())
            if (call.kind == kind) calls.push_back(call);
        return calls;
    }
    // Notes when each built-in screen first stood in the cells at a present.
    void WatchScreens() {
        testhost::OnPresent([this](const DisplayModel& d, uint64_t now) {
            for (const auto* image : {&kTitleScreen, &kMenuScreen, &kGoodbyeScreen}) {
                if (d.cells == *image && !firstShown_.count(image)) firstShown_[image] = now;
            }
        });
    }
    std::map<const ScreenImage*, uint64_t> firstShown_;
};

// The display a user had before starting: some text, a colour, the cursor somewhere, a tweaked
// palette register.
void FillFoundDisplay() {
    MoveCursor(1, 1);
    for (int row = 0; row < 24; ++row) WriteText("user@host:~$ ls -l  ");
    ConsoleModel().attribute = 0x1E;
    MoveCursor(33, 7);
    ConsoleModel().dac[3] = {10, 20, 30};
    ConsoleModel().cursorStart = 0;
    ConsoleModel().cursorEnd = 13;
}

TEST_F(ProgramRunTest, TheEscPathKeepsItsTimeline) {
    WatchScreens();
    testhost::TypeKeys("h" + Key(27));
    ASSERT_EQ(testhost::RunToEnd(RunProgram), 0);

    const auto plays = CallsOf(Call::kPlay);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].atNs, kWipeNs);  // the key was waiting: the device is chosen at once
    const uint64_t titleAt = firstShown_[&kTitleScreen];
    EXPECT_EQ(titleAt, kWipeNs);
    // The title holds through a fade-in and 400 ms, fades out, and the menu fades in.
    EXPECT_EQ(firstShown_[&kMenuScreen], titleAt + kFadeNs + 400 * kMs + kFadeNs);
    const uint64_t menuIn = titleAt + 3 * kFadeNs + 400 * kMs;

    // Esc: after the first frame, 100 steps from 199 to 100, 10 ms apart.
    const auto volumes = CallsOf(Call::kSetVolumes);
    ASSERT_EQ(volumes.size(), 1u + 100u + 63u);
    EXPECT_EQ(volumes[1].atNs, menuIn + 80 * kMs);
    EXPECT_EQ(volumes[1].volumes[0], 199);
    EXPECT_EQ(volumes[100].volumes[3], 100);
    EXPECT_EQ(volumes[100].atNs, menuIn + 80 * kMs + 990 * kMs);
    const uint64_t exitAt = menuIn + 80 * kMs + 1000 * kMs;

    // The exit: fade out, goodbye in, 850 ms, fade out, 63 music steps, stop, fade in.
    EXPECT_EQ(firstShown_[&kGoodbyeScreen], exitAt + kFadeNs);
    EXPECT_EQ(volumes[101].volumes[0], 62);
    EXPECT_EQ(volumes[101].atNs, exitAt + 3 * kFadeNs + 850 * kMs);
    EXPECT_EQ(volumes[163].volumes[0], 0);
    const auto stops = CallsOf(Call::kStop);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].atNs, exitAt + 3 * kFadeNs + 850 * kMs + 630 * kMs);
    EXPECT_EQ(testhost::NowNs(), stops[0].atNs + kFadeNs);
    // About 5.3 s from the exit sequence's start to its end.
    EXPECT_EQ(testhost::NowNs() - exitAt, 5320 * kMs);
}

TEST_F(ProgramRunTest, AQuestionnairePathStartsItsExitInTheDark) {
    WatchScreens();
    testhost::TypeKeys("h" + Key(0, 77) + "\r");
    testing::TypeWhenAsked(std::string(15, '\r'));
    ASSERT_EQ(testhost::RunToEnd(RunProgram), 0);
    const auto volumes = CallsOf(Call::kSetVolumes);
    // The music stays at 255 through the questionnaire; the exit fade starts at 62.
    ASSERT_EQ(volumes.size(), 1u + 63u);
    EXPECT_EQ(volumes[1].volumes[0], 62);
    const uint64_t goodbyeAt = firstShown_[&kGoodbyeScreen];
    // Goodbye shows after a fade-out on the black palette, 0.96 s after the questionnaire's own.
    EXPECT_EQ(volumes[1].atNs, goodbyeAt + kFadeNs + 850 * kMs + kFadeNs);
    EXPECT_EQ(ReadFile("vododara.app").size(), 187u);
}

TEST_F(ProgramRunTest, TheDisplayFoundAtStartIsPutBack) {
    // The keys typed ahead, and the answers' keys typed once the program waits for them.
    const std::vector<std::pair<std::string, std::string>> runs = {
        {"h" + Key(27), ""}, {"p" + Key(27), ""}, {"a\r", std::string(15, '\r')}};
    for (const auto& [keys, answerKeys] : runs) {
        StartAfresh();
        FillFoundDisplay();
        const DisplayModel found = ConsoleModel();
        testhost::TypeKeys(keys);
        if (!answerKeys.empty()) testing::TypeWhenAsked(answerKeys);
        ASSERT_EQ(testhost::RunToEnd(RunProgram), 0) << keys;
        const DisplayModel& end = testhost::FinalDisplay();
        EXPECT_EQ(end.cells, found.cells) << keys;
        EXPECT_EQ(end.dac, found.dac) << keys;
        EXPECT_EQ(end.cursorColumn, 33) << keys;
        EXPECT_EQ(end.cursorRow, 7) << keys;
        EXPECT_EQ(end.cursorStart, 6) << keys;  // an underline, whatever shape it had
        EXPECT_EQ(end.cursorEnd, 7) << keys;
    }
}

TEST_F(ProgramRunTest, NoSoundSkipsTheTitleAndTheMusic) {
    WatchScreens();
    testhost::TypeKeys("p" + Key(27));
    ASSERT_EQ(testhost::RunToEnd(RunProgram), 0);
    EXPECT_EQ(firstShown_.count(&kTitleScreen), 0u);
    // The device text fades out, then the menu fades in.
    EXPECT_EQ(firstShown_[&kMenuScreen], kWipeNs + kFadeNs);
    EXPECT_TRUE(CallsOf(Call::kPlay).empty());
    // The fades still take their time on a player that plays nothing.
    EXPECT_EQ(CallsOf(Call::kSetVolumes).size(), 100u + 63u);
    EXPECT_EQ(CallsOf(Call::kStop).size(), 1u);
}

TEST_F(ProgramRunTest, AKeyTypedDuringTheTitleWaitsForTheMenu) {
    testhost::TypeKeys("h");
    const uint64_t duringTitle = kWipeNs + 500 * kMs;
    testhost::TypeKeysAt(duringTitle, Key(0, 77) + Key(27));
    std::vector<std::pair<uint64_t, uint8_t>> writerAttribute;
    testhost::OnPresent([&](const DisplayModel& d, uint64_t now) {
        if (d.cells[18 * 160 + 23 * 2] == 'A')
            writerAttribute.push_back({now, d.cells[18 * 160 + 23 * 2 + 1]});
    });
    ASSERT_EQ(testhost::RunToEnd(RunProgram), 0);
    const uint64_t menuIn = kWipeNs + 3 * kFadeNs + 400 * kMs;
    bool highlighted = false;
    for (const auto& [now, attribute] : writerAttribute) {
        if (attribute == 0x17) {
            EXPECT_EQ(now, menuIn + 80 * kMs);  // handled right after the first frame
            highlighted = true;
            break;
        }
    }
    EXPECT_TRUE(highlighted);
}

TEST_F(ProgramRunTest, CtrlBreakNeverEndsTheProgram) {
    testhost::TypeKeys(Key(3) + "h" + Key(3) + Key(3) + Key(27));
    EXPECT_EQ(testhost::RunToEnd(RunProgram), 0);
    EXPECT_FALSE(testhost::ErrorStopped());
}

}  // namespace
}  // namespace corvo
