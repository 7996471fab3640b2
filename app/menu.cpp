// RoleMenu draws scroller frames every 80 ms until a key waits, then handles one key: Left and
// Right (also "K" and "M") move the highlight with wrap-around, Enter chooses the highlighted
// role, Esc fades the music and leaves. At most a keyboard buffer's worth of keys waits.
#include "app/menu.h"

#include <array>

#include "music/music.h"
#include "platform/key_codes.h"
#include "screen/console.h"
#include "screen/layout.h"

namespace corvo {
namespace {

constexpr uint8_t kLeft = keycodes::kScanLeft;
constexpr uint8_t kRight = keycodes::kScanRight;
constexpr uint8_t kEnter = keycodes::kEnter;
constexpr uint8_t kEsc = keycodes::kEsc;

ShortText gCredits{};
int16_t gScrollPosition = 1;  // 1-based index into the credits text

ShortText BuildCredits() {
    ShortText credits{};
    auto append = [&credits](std::string_view text) {
        for (char c : text) credits.chars[credits.length++] = c;
    };
    for (int i = 0; i < kScrollerWidth; ++i) append(" ");
    append(kCreditsCoder);
    append(kCreditsGreets);
    append(kCreditsClosing);
    append(" ");
    return credits;
}

}  // namespace

void DrawMenuItem(int16_t index) {
    SetForeground(7);
    MoveCursor(static_cast<uint8_t>(kMenuItemColumns[index]), kMenuItemRow);
    WriteText(kMenuItemTexts[index].View());
}

void CreditsScroller() {
    const int available = gCredits.length - gScrollPosition + 1;
    const int width = available < kScrollerWidth ? available : kScrollerWidth;
    MoveCursor(kScrollerColumn, kScrollerRow);
    WriteText(
        std::string_view(&gCredits.chars[gScrollPosition - 1], static_cast<std::size_t>(width)));
    WriteLineEnd();
    ++gScrollPosition;
    if (gScrollPosition > gCredits.length) gScrollPosition = 1;
    WaitMs(kScrollerFrameMs);
}

std::optional<Role> RoleMenu() {
    int16_t selection = 0;
    gCredits = BuildCredits();
    gScrollPosition = 1;
    for (;;) {
        do {
            CreditsScroller();
            BoundKeyBuffer();
        } while (!KeyWaiting());

        uint8_t key = ReadKeyCode();
        SetBackground(0);
        if (key == 0) key = ReadKeyCode();
        switch (key) {
            case kLeft:
                DrawMenuItem(selection);
                --selection;
                break;
            case kRight:
                DrawMenuItem(selection);
                ++selection;
                break;
            case kEnter:
                return static_cast<Role>(selection);
            case kEsc:
                FadeMusic(200, 100);
                return std::nullopt;
            default:
                break;
        }
        if (selection > 3) selection = 0;
        if (selection < 0) selection = 3;
        SetBackground(1);
        DrawMenuItem(selection);
        SetBackground(0);
    }
}

}  // namespace corvo
