// Text wrapped at word boundaries for a narrow terminal: the small-terminal notice runs over as
// many rows as the width needs without cutting a word in two.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvo::terminal {

// The text in rows of at most width characters, broken at blanks (which the breaks take up); a
// word longer than a row is cut at the row's end. A width below 1 counts as 1.
std::vector<std::string> WrapWords(std::string_view text, int width);

}  // namespace corvo::terminal
