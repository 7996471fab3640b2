// The palette fades step by step, the snapshot and its exact restore, and the cursor's shapes.
#include <gtest/gtest.h>

#include "scenario.h"

namespace corvo {
namespace {

using testing::kMs;

// The fixture adds nothing to ProgramTest; the tests read the shared console model for the result
// and the presents for the steps between.
class FaderTest : public testing::ProgramTest {};

TEST_F(FaderTest, FadeOutStepsEachComponentDownAfterItsWait) {
    // The components cover three cases: 63 falls through nearly the whole fade, 0 must not go
    // below zero, and 10 reaches zero partway.
    WritePaletteRegister(5, 63, 0, 10);
    SaveDisplayState();
    std::vector<std::pair<uint64_t, DacRegister>> seen;
    testhost::OnPresent([&](const DisplayModel& d, uint64_t now) {
        seen.push_back({now, d.dac[5]});
    });
    FadeOut();
    ASSERT_EQ(seen.size(), 64u);
    // Each wait presents the palette of the step before: the first change shows after 15 ms.
    EXPECT_EQ(seen[0].second, (DacRegister{63, 0, 10}));
    EXPECT_EQ(seen[1].first, 15 * kMs);
    EXPECT_EQ(seen[1].second, (DacRegister{62, 0, 9}));
    // After ten steps 63 is at 53 and 10 is at 0, where it must stay for the remaining steps.
    EXPECT_EQ(seen[10].second, (DacRegister{53, 0, 0}));
    EXPECT_EQ(ConsoleModel().dac[5], (DacRegister{0, 0, 0}));
    EXPECT_EQ(testhost::NowNs(), 64 * 15 * kMs);
    for (const auto& r : ConsoleModel().dac) ASSERT_EQ(r, (DacRegister{0, 0, 0}));
}

TEST_F(FaderTest, FadeInRaisesTowardTheSavedPaletteAndEndsExactlyThere) {
    WritePaletteRegister(5, 63, 0, 10);
    // Taken after the register write, so the exact comparison at the end covers the changed
    // register too.
    const auto found = ConsoleModel().dac;
    SaveDisplayState();
    FadeOut();
    std::vector<DacRegister> steps;
    testhost::OnPresent([&](const DisplayModel& d, uint64_t) { steps.push_back(d.dac[5]); });
    FadeIn();
    ASSERT_EQ(steps.size(), 64u);
    EXPECT_EQ(steps[1], (DacRegister{1, 0, 1}));
    // The third component stops at its saved 10 while the first climbs on to 63.
    EXPECT_EQ(steps[10], (DacRegister{10, 0, 10}));
    EXPECT_EQ(steps[63], (DacRegister{63, 0, 10}));
    EXPECT_EQ(ConsoleModel().dac, found);
}

TEST_F(FaderTest, FadeOnAnAlreadyReachedPaletteOnlyTakesItsTime) {
    SaveDisplayState();
    const auto found = ConsoleModel().dac;
    FadeIn();
    EXPECT_EQ(ConsoleModel().dac, found);
    // Blackens the palette directly, so the fade has nothing left to lower but must still wait 64
    // times 15 ms.
    for (auto& r : ConsoleModel().dac) r = {};
    const uint64_t before = testhost::NowNs();
    FadeOut();
    EXPECT_EQ(testhost::NowNs() - before, 960 * kMs);
    for (const auto& r : ConsoleModel().dac) ASSERT_EQ(r, (DacRegister{0, 0, 0}));
}

TEST_F(FaderTest, RestorePutsBackCellsAndCursorButNotThePalette) {
    MoveCursor(17, 9);
    WriteText("found");
    // Writing the text moved the cursor on, so it is put back before the snapshot records it.
    MoveCursor(17, 9);
    SaveDisplayState();
    const ScreenImage foundCells = ConsoleModel().cells;
    FadeOut();
    ClearScreen();
    WriteText("something else");
    RestoreDisplayState();
    EXPECT_EQ(ConsoleModel().cells, foundCells);
    EXPECT_EQ(CursorColumn(), 17);
    EXPECT_EQ(CursorRow(), 9);
    // The restored cells stay dark, because the palette is still the black that FadeOut left.
    EXPECT_EQ(ConsoleModel().dac[7], (DacRegister{0, 0, 0}));
}

TEST_F(FaderTest, CursorVisibility) {
    SetCursorVisible(0);
    EXPECT_EQ(ConsoleModel().cursorStart, 0x20);
    SetCursorVisible(2);
    EXPECT_EQ(ConsoleModel().cursorStart, 0x20);
    // Sets another shape first, so that the 6 and 7 below can only come from SetCursorVisible(1).
    SetCursorShape(0, 13);
    SetCursorVisible(1);
    EXPECT_EQ(ConsoleModel().cursorStart, 6);
    EXPECT_EQ(ConsoleModel().cursorEnd, 7);
}

}  // namespace
}  // namespace corvo
