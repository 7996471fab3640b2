// The role menu: a highlight over four items on row 19, moved with Left and Right, under a line of
// credits that scrolls across row 2 while the menu waits for keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/questionnaire.h"

namespace corvo {

constexpr uint16_t kScrollerFrameMs = 80;

constexpr std::string_view kCreditsCoder =
    "Corvo Application Generator Version 5.0 Coded by Rusted Iron Gull   Layout By Tavleorn";
constexpr std::string_view kCreditsGreets =
    "    Greets go out to: Fernwatch, Tavelorn, Ploverly, Garro ";
constexpr std::string_view kCreditsClosing = "and all the guys on IRC.....";

// Runs the menu until Enter or Esc; returns the highlighted role on Enter, and nothing after
// Esc, which fades the music down first.
std::optional<Role> RoleMenu();
void DrawMenuItem(int16_t index);
// Draws one scroller frame at the position and advances it; exposed for tests.
void CreditsScroller();

}  // namespace corvo
