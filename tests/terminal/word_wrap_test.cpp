// Word wrapping as a table: breaks at blanks, long words cut, odd widths and blank runs.
#include "hosts/terminal/word_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvo::terminal {
namespace {

// One table runs WrapWords over a text and a width and compares whole row lists, so an extra or
// missing row fails as well as a wrong break.
TEST(WrapWords, BreaksBetweenWordsAndCutsOnlyWordsWiderThanARow) {
    struct Case {
        const char* name;
        std::string text;
        int width;
        std::vector<std::string> rows;
    };
    // At width 4, "a abcdefg" leaves "a" alone: a long word starts on a new row before it is cut.
    // A width of 0 works as 1, and empty text still gives one empty row.
    const Case cases[] = {
        {"fits", "go on here", 20, {"go on here"}},
        {"exact fit", "go on", 5, {"go on"}},
        {"breaks before the word that does not fit",
         "go on where it stopped",
         10,
         {"go on", "where it", "stopped"}},
        {"a word wider than a row", "or kept", 3, {"or", "kep", "t"}},
        {"a long word after a short one", "a abcdefg", 4, {"a", "abcd", "efg"}},
        {"blank runs collapse", "  go   on  ", 10, {"go on"}},
        {"width below one", "ab", 0, {"a", "b"}},
        {"empty", "", 10, {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapWords(c.text, c.width), c.rows) << c.name;
}

}  // namespace
}  // namespace corvo::terminal
