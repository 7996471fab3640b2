// The role menu: the highlight moves and wraps, keys typed ahead wait for the first frame, and the
// credits scroll across row 2 in a 252-frame cycle that keys do not interrupt.
#include "app/menu.h"

#include <gtest/gtest.h>

#include <map>

#include "app/program.h"
#include "platform/host.h"
#include "scenario.h"
#include "screen/images.h"
#include "screen/layout.h"

namespace corvo {
namespace {

using testing::AttributeAt;
using testing::Key;
using testing::kMs;
using testing::RowText;

const std::string kCredits =
    std::string(78, ' ') +
    "Corvo Application Generator Version 5.0 Coded by Rusted Iron Gull   Layout By Tavleorn"
    "    Greets go out to: Fernwatch, Tavelorn, Ploverly, Garro "
    "and all the guys on IRC....."
    " ";

const std::string kLeft = Key(0, 75), kRight = Key(0, 77), kUp = Key(0, 72), kF1 = Key(0, 59);
const std::string kEsc = Key(27);

// The menu and what the program does after it: the chosen role's questionnaire, then the exit.
void MenuOnward() {
    if (const std::optional<Role> role = RoleMenu()) RunQuestionnaire(*role);
    ExitSequence();
}

// The menu alone, ended where Esc leaves it.
void RoleMenuThenStop() {
    RoleMenu();
    host::EndProgram(0);
}

class MenuTest : public testing::ProgramTest {
  protected:
    // Shows the menu and runs it with the keys typed ahead and Esc at stopAt; returns the display
    // as it was last presented before the Esc.
    DisplayModel MenuAfter(const std::string& keys, uint64_t stopAt = 5000 * kMs) {
        SetCtrlBreakCheck(false);
        SaveDisplayState();
        ShowScreenImage(kMenuScreen);
        testhost::TypeKeys(keys);
        testhost::TypeKeysAt(stopAt, kEsc);
        DisplayModel last{};
        testhost::OnPresent([&](const DisplayModel& d, uint64_t now) {
            if (now < stopAt) last = d;
        });
        EXPECT_EQ(testhost::RunToEnd(MenuOnward), 0);
        return last;
    }
};

// Which item row 19 shows highlighted, -1 for none or several.
int Highlighted(const DisplayModel& d) {
    int found = -1;
    for (int item = 0; item < kMenuItems; ++item) {
        const int column = kMenuItemColumns[item];
        const bool high = AttributeAt(d, column, 19) == 0x17;
        for (int i = 0; i < kMenuItemTexts[item].length; ++i) {
            EXPECT_EQ(AttributeAt(d, column + i, 19), high ? 0x17 : 0x07) << "item " << item;
        }
        if (high) found = found == -1 ? item : -2;
    }
    return found;
}

TEST_F(MenuTest, TheHighlightMovesAndWraps) {
    struct Case {
        const char* name;
        std::string keys;
        int highlighted;
    };
    const Case cases[] = {
        {"no key: the image's own highlight", "", 0},
        {"Left at 0 wraps to 3", kLeft, 3},
        {"Right as the first key", kRight, 1},
        {"Right at 3 wraps to 0", kRight + kRight + kRight + kRight, 0},
        {"K and M act as Left and Right", "KKM", 3},
        {"M twice", "MM", 2},
        {"an unknown plain key changes nothing", "x", 0},
        {"an unknown extended key changes nothing", kRight + kUp, 1},
        {"a function key changes nothing", kF1 + kLeft, 3},
        {"Ctrl-Break changes nothing", Key(3) + kRight, 1},
    };
    for (const auto& c : cases) {
        StartAfresh();
        const DisplayModel d = MenuAfter(c.keys);
        EXPECT_EQ(Highlighted(d), c.highlighted) << c.name;
        EXPECT_EQ(RowText(d, 19, 6, 75),
                  "APPLY AS ARTIST | APPLY AS WRITER | APPLY AS CODER | APPLY AS MUSICIAN")
            << c.name;
    }
}

TEST_F(MenuTest, EnterFirstRunsTheArtistQuestionnaire) {
    SetCtrlBreakCheck(false);
    SaveDisplayState();
    testhost::TypeKeys("\r");
    testing::TypeWhenAsked(std::string(15, '\r'));
    EXPECT_EQ(testhost::RunToEnd(MenuOnward), 0);
    EXPECT_EQ(ReadFile("vododara.app").rfind("Corvo Artist Application\r\n", 0), 0u);
}

TEST_F(MenuTest, EnterRunsTheHighlightedRole) {
    SetCtrlBreakCheck(false);
    SaveDisplayState();
    testhost::TypeKeys(kLeft + "\r");
    testing::TypeWhenAsked(std::string(15, '\r'));
    EXPECT_EQ(testhost::RunToEnd(MenuOnward), 0);
    EXPECT_EQ(ReadFile("vododara.app").rfind("Corvo Musician Application\r\n", 0), 0u);
}

TEST_F(MenuTest, TheCreditsScrollThroughTheirWindowInA252FrameCycle) {
    std::vector<std::string> rows;
    SetCtrlBreakCheck(false);
    SaveDisplayState();
    ShowScreenImage(kMenuScreen);
    testhost::TypeKeysAt(600 * 80 * kMs - kMs, kEsc);
    testhost::OnPresent([&](const DisplayModel& d, uint64_t now) {
        if (now < 600 * 80 * kMs) rows.push_back(RowText(d, 2, 2, 79));
    });
    ASSERT_EQ(testhost::RunToEnd(MenuOnward), 0);
    ASSERT_GE(rows.size(), 600u);
    // Frame k shows the window from position k; a short window leaves blanks behind it.
    auto expected = [](int position) {
        std::string window = kCredits.substr(static_cast<std::size_t>(position - 1), 78);
        return window + std::string(78 - window.size(), ' ');
    };
    for (int position : {1, 2, 3, 100, 175, 176, 200, 251, 252}) {
        EXPECT_EQ(rows[position - 1], expected(position)) << "position " << position;
    }
    EXPECT_EQ(rows[0], std::string(78, ' '));
    EXPECT_EQ(rows[1], std::string(77, ' ') + "C");
    EXPECT_EQ(rows[251], std::string(78, ' '));
    for (int frame = 0; frame < 252; ++frame) {
        EXPECT_EQ(rows[frame + 252], rows[frame]) << "frame " << frame;
    }
    EXPECT_EQ(kCredits.size(), 252u);
}

TEST_F(MenuTest, KeysDoNotMoveTheScroller) {
    // Keys arrive now and then; the frames still show consecutive positions. A key read presents
    // the frame before it once more at the same moment: the last present of a moment counts.
    std::map<uint64_t, std::string> rowAt;
    SetCtrlBreakCheck(false);
    SaveDisplayState();
    ShowScreenImage(kMenuScreen);
    for (int i = 1; i <= 20; ++i) testhost::TypeKeysAt(i * 137 * kMs, i % 2 ? kRight : "x");
    testhost::TypeKeysAt(4000 * kMs, kEsc);
    testhost::OnPresent([&](const DisplayModel& d, uint64_t now) {
        if (now < 4000 * kMs) rowAt[now] = RowText(d, 2, 2, 79);
    });
    ASSERT_EQ(testhost::RunToEnd(MenuOnward), 0);
    std::vector<std::string> rows;
    for (const auto& [now, row] : rowAt) rows.push_back(row);
    ASSERT_GE(rows.size(), 40u);
    for (std::size_t frame = 0; frame < rows.size(); ++frame) {
        const std::string window = kCredits.substr(frame, 78);
        EXPECT_EQ(rows[frame], window + std::string(78 - window.size(), ' ')) << "frame " << frame;
    }
}

TEST_F(MenuTest, AFrameIsDrawnBeforeTheFirstKeyIsHandled) {
    SetCtrlBreakCheck(false);
    SaveDisplayState();
    ShowScreenImage(kMenuScreen);
    testhost::TypeKeys(kRight + kEsc);
    std::map<uint64_t, int> highlightAt;  // the last present of each moment
    testhost::OnPresent([&](const DisplayModel& d, uint64_t now) {
        if (now <= 80 * kMs) highlightAt[now] = Highlighted(d);
    });
    ASSERT_EQ(testhost::RunToEnd(MenuOnward), 0);
    const std::vector<std::pair<uint64_t, int>> seen(highlightAt.begin(), highlightAt.end());
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::pair<uint64_t, int>{0, 0}));  // the first frame, item 0 as drawn
    EXPECT_EQ(seen[1], (std::pair<uint64_t, int>{80 * kMs, 1}));  // then the Right
}

// Keys beyond the keyboard buffer's 15 are dropped, each with the bell, so a paste stops soon
// after it ends; a key that comes when there is room again is handled.
TEST_F(MenuTest, KeysBeyondAKeyboardBufferAreDroppedWithTheBell) {
    SetCtrlBreakCheck(false);
    SaveDisplayState();
    ShowScreenImage(kMenuScreen);
    std::string pasted;
    for (int i = 0; i < 100; ++i) pasted += kRight;
    testhost::TypeKeys(pasted);
    testhost::TypeKeysAt(300 * kMs, kEsc);
    DisplayModel last{};
    testhost::OnPresent([&](const DisplayModel& d, uint64_t) { last = d; });
    ASSERT_EQ(testhost::RunToEnd(RoleMenuThenStop), 0);
    EXPECT_EQ(testhost::BellCount(), 85);
    EXPECT_EQ(Highlighted(last), 15 % kMenuItems);
    // 15 Rights and the Esc, a frame each, after the first frame; then the music's fade.
    EXPECT_GE(testhost::NowNs(), 17 * kScrollerFrameMs * kMs);
    EXPECT_LT(testhost::NowNs(), 17 * kScrollerFrameMs * kMs + 1000 * kMs);
}

}  // namespace
}  // namespace corvo
