// The program's order in one place, and the start-up, menu screen and exit sequence it runs:
// the snapshot, the wipe, the music and the title before the menu; the goodbye screen and the
// display found at start put back at the end.
#include "app/program.h"

#include "app/menu.h"
#include "app/questionnaire.h"
#include "music/music.h"
#include "platform/host.h"
#include "platform/player.h"
#include "screen/console.h"
#include "screen/effects.h"
#include "screen/fader.h"
#include "screen/images.h"

namespace corvo {

void RunProgram() {
    SetCtrlBreakCheck(false);
    StartUp();
    ShowMenuScreen();
    if (const std::optional<Role> role = RoleMenu()) RunQuestionnaire(*role);
    ExitSequence();
}

void StartUp() {
    SetForeground(7);
    SetCursorVisible(0);
    SaveDisplayState();
    RadarWipe();
    if (!StartMusic()) return;  // "No sound": straight on to the menu screen
    ClearScreen();
    ShowScreenImage(kTitleScreen);
    FadeIn();  // the palette is still the saved one: this only holds the title
    WaitMs(kTitleHoldMs);
}

void ShowMenuScreen() {
    FadeOut();
    ClearScreen();
    ShowScreenImage(kMenuScreen);
    FadeIn();
}

void ExitSequence() {
    FadeOut();
    ShowScreenImage(kGoodbyeScreen);
    FadeIn();
    WaitMs(kGoodbyeHoldMs);
    FadeOut();
    RestoreDisplayState();
    FadeMusic(63, 0);
    StopMusic();
    FadeIn();
    SetCursorVisible(1);
    host::EndProgram(0);
}

}  // namespace corvo
