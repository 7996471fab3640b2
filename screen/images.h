// The four built-in screens and the menu item texts and columns: constant data, never changed at
// run time. The images are drawn in art/*.txt and turned into bytes by the build.
#pragma once

#include <array>
#include <cstdint>

#include "screen/console.h"
#include "screen/display.h"

namespace corvo {

extern const ScreenImage kTitleScreen;
extern const ScreenImage kMenuScreen;
extern const ScreenImage kQuestionnaireScreen;
extern const ScreenImage kGoodbyeScreen;

constexpr int kMenuItems = 4;
constexpr uint8_t kMenuItemRow = 19;

// In Role order: Artist, Writer, Coder, Musician.
constexpr std::array<ShortText, kMenuItems> kMenuItemTexts = {
    MakeShortText("APPLY AS ARTIST"), MakeShortText("APPLY AS WRITER"),
    MakeShortText("APPLY AS CODER"), MakeShortText("APPLY AS MUSICIAN")};
constexpr std::array<int16_t, kMenuItems> kMenuItemColumns = {6, 24, 42, 59};

}  // namespace corvo
