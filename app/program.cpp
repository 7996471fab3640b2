// Start-up takes the snapshot, wipes, starts the music and shows the title before the menu; the
// exit sequence shows the goodbye screen and puts back the display found at start.
#include "app/program.h"

#include "app/menu.h"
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
}

void StartUp() {
    SetForeground(7);
    SetCursorVisible(0);
    SaveDisplayState();
    RadarWipe();
    StartMusic();  // on "No sound" the run goes on in ShowMenuScreen instead
    ClearScreen();
    ShowScreenImage(kTitleScreen);
    FadeIn();  // the palette is still the saved one: this only holds the title
    WaitMs(kTitleHoldMs);
    FadeOut();
    ClearScreen();
    ShowScreenImage(kMenuScreen);
    FadeIn();
    RoleMenu();
}

void ShowMenuScreen() {
    FadeOut();
    ClearScreen();
    ShowScreenImage(kMenuScreen);
    FadeIn();
    RoleMenu();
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
