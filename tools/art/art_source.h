// Reading an art source (a legend, 25 glyph rows and 25 colour rows; art/README.md) into a screen
// image, and the rules each of the four built-in screens must keep: what screen/layout.h lists
// (the texts the program relies on, the frame lines, the blank areas it writes into) and a few
// rules of the art itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "screen/layout.h"

namespace corvo::art {

using Screen = BuiltInScreen;

// "title", "menu", "questionnaire", "goodbye".
std::optional<Screen> ScreenFromName(std::string_view name);
std::string_view ScreenName(Screen screen);

struct ParseResult {
    ScreenImage image{};
    std::vector<std::string> errors;  // empty when the source is well formed
};

// Reads the text of an art source. Errors name the line they are on.
ParseResult ParseArtSource(std::string_view text);

// Every way `image` breaks the rules of `screen`, one message each, with 1-based row and column.
std::vector<std::string> CheckScreen(Screen screen, const ScreenImage& image);

}  // namespace corvo::art
