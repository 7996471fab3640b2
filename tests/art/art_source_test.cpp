// The art converter: the committed sources read back into exactly the compiled images, and
// malformed sources or art that moves what the program relies on are refused.

#include "tools/art/art_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "screen/images.h"

namespace corvo::art {
namespace {

// Binary mode hands the parser the file's line ends untranslated. A file that cannot be opened
// gives an empty string, not a failure at this point.
std::string ReadSource(const std::string& name) {
    std::ifstream in(std::string(CORVO_ART_DIR) + "/" + name + ".txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The source line of 1-based grid row `row` in the block that starts with `block`.
std::size_t GridLine(const std::string& source, const std::string& block, int row) {
    // The newlines on both sides make the match a whole line, so the same word inside a comment
    // does not count. The block must exist and must not be the first line of the source, since the
    // result is not checked.
    std::size_t at = source.find("\n" + block + "\n");
    // Starting at at + 1 passes the newline before the block name and finds the one that ends it;
    // row 1 begins right after that, so the loop below runs row - 1 times.
    at = source.find('\n', at + 1);
    for (int i = 1; i < row; ++i) at = source.find('\n', at + 1);
    return at + 1;
}

// Byte offset of the start of the `count`-th UTF-8 character from `at`.
std::size_t SkipCharacters(const std::string& text, std::size_t at, int count) {
    // Each round passes one lead byte and then the continuation bytes, those of the form 10xxxxxx.
    // At the end of the string text[size()] reads as a null character, which stops the inner loop.
    for (int i = 0; i < count; ++i) {
        ++at;
        while ((static_cast<uint8_t>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return at;
}

// Puts the ASCII `cells` into grid row `row` of `block` from 1-based `column` on.
std::string ReplaceCells(std::string source, const std::string& block, int row, int column,
                         const std::string& cells) {
    // The edge bar is character 0 of the line, so the 1-based column serves directly as the count
    // to skip: for column 24 that is the bar and 23 cells.
    const std::size_t first = SkipCharacters(source, GridLine(source, block, row), column);
    // The cells being replaced may take several bytes each, so their extent is measured in
    // characters. The new cells are ASCII, which makes cells.size() their number as well.
    const std::size_t last = SkipCharacters(source, first, static_cast<int>(cells.size()));
    source.replace(first, last - first, cells);
    return source;
}

// Compares the whole image, so a change to a source or to the compiled data alone fails here. The
// same sources must also satisfy CheckScreen, which the refusal test further down relies on.
TEST(ArtSource, CommittedSourcesAreTheCompiledImages) {
    const struct {
        const char* name;
        Screen screen;
        const ScreenImage& image;
    } cases[] = {{"title", Screen::kTitle, kTitleScreen},
                 {"menu", Screen::kMenu, kMenuScreen},
                 {"questionnaire", Screen::kQuestionnaire, kQuestionnaireScreen},
                 {"goodbye", Screen::kGoodbye, kGoodbyeScreen}};
    for (const auto& c : cases) {
        const auto parsed = ParseArtSource(ReadSource(c.name));
        EXPECT_TRUE(parsed.errors.empty()) << c.name;
        EXPECT_EQ(parsed.image, c.image) << c.name;
        EXPECT_TRUE(CheckScreen(c.screen, parsed.image).empty()) << c.name;
    }
}

// Builds a complete source in which the caller chooses just the first row of each block. The other
// rows are well formed and the legend knows the one key '.', so an error can be traced to the row
// passed in.
std::string SmallSource(const std::string& glyphRow, const std::string& colourRow) {
    std::string source = "# test\ncolour . 07\nglyphs\n";
    for (int row = 0; row < kRows; ++row)
        source += (row == 0 ? glyphRow : "|" + std::string(80, ' ') + "|") + "\n";
    source += "colours\n";
    for (int row = 0; row < kRows; ++row)
        source += (row == 0 ? colourRow : "|" + std::string(80, '.') + "|") + "\n";
    return source;
}

// The image alternates glyph and attribute bytes: byte 0 is the first glyph, byte 1 its attribute
// and byte 2 the second glyph. U+2588 and U+2592 are 219 and 177 in code page 437.
TEST(ArtSource, ReadsGlyphsAndTheLegend) {
    const auto parsed = ParseArtSource(SmallSource("|\u2588\u2592" + std::string(78, ' ') + "|",
                                                   "|" + std::string(80, '.') + "|"));
    ASSERT_TRUE(parsed.errors.empty());
    EXPECT_EQ(parsed.image[0], 219);
    EXPECT_EQ(parsed.image[1], 0x07);
    EXPECT_EQ(parsed.image[2], 177);
}

TEST(ArtSource, RefusesMalformedSources) {
    const std::string row80 = "|" + std::string(80, ' ') + "|";
    const std::string colours80 = "|" + std::string(80, '.') + "|";
    // `message` is a fragment that must occur in the first error reported, so each source is built
    // around a single mistake or breaks off early.
    const struct {
        const char* what;
        std::string source;
        const char* message;
    } cases[] = {
        {"short glyph row", SmallSource("|" + std::string(79, ' ') + "|", colours80), "79 cells"},
        {"long colour row", SmallSource(row80, "|" + std::string(81, '.') + "|"), "81 cells"},
        {"unknown key", SmallSource(row80, "|x" + std::string(79, '.') + "|"), "'x'"},
        {"glyph outside code page 437",
         SmallSource("|\u20AC" + std::string(79, ' ') + "|", colours80),
         "not a code page 437 glyph"},
        {"overlong UTF-8", SmallSource("|\xC0\xA0" + std::string(79, ' ') + "|", colours80),
         "malformed UTF-8"},
        {"missing edge bar", SmallSource(std::string(80, ' '), colours80), "'|'"},
        {"no colours block",
         "colour . 07\nglyphs\n" +
             [&] {
                 // A full set of glyph rows, after which the source ends, so the absent colours
                 // block is what the parser has to report.
                 std::string rows;
                 for (int i = 0; i < kRows; ++i) rows += row80 + "\n";
                 return rows;
             }(),
         "colours block has 0 rows"},
        {"bad legend line", "colour . 7G\n", "colour K HH"},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseArtSource(c.source);
        // Must be an ASSERT: front() on an empty vector is undefined.
        ASSERT_FALSE(parsed.errors.empty()) << c.what;
        EXPECT_NE(parsed.errors.front().find(c.message), std::string::npos)
            << c.what << ": " << parsed.errors.front();
    }
}

// These edits keep the source well formed, so the parser accepts them and the refusal has to come
// from CheckScreen. Each one changes cells that screen/layout.h fixes; row 16, column 73, for
// example, is the last cell of the answer run, which covers 61 cells from column 13.
TEST(ArtSource, RefusesArtThatMovesWhatTheProgramRelies) {
    const struct {
        const char* what;
        const char* name;
        Screen screen;
        // In "glyphs" the cells are characters to show, in "colours" they are legend keys; '#' in
        // the menu's colours is expected to read as attribute 17h.
        std::string block;
        int row;
        int column;
        std::string cells;
        // A wrong text is reported at the start of its run: the edit at column 24 falls in the run
        // that begins at column 22 with "| APPLY AS WRITER". A wrong attribute or a cell that is
        // not blank is reported at its own column.
        const char* message;
    } cases[] = {
        {"misspelt menu item", "menu", Screen::kMenu, "glyphs", 19, 24, "APPLY AS WRITRE",
         "row 19, column 22"},
        {"menu item in the highlight colour", "menu", Screen::kMenu, "colours", 19, 24, "#",
         "row 19, column 24: has attribute 17h, not 07h"},
        {"art in the question area", "questionnaire", Screen::kQuestionnaire, "glyphs", 8, 40, "x",
         "row 8, column 40"},
        {"art in the answer area", "questionnaire", Screen::kQuestionnaire, "glyphs", 16, 73, "x",
         "row 16, column 73"},
        {"scroller row not blank", "menu", Screen::kMenu, "glyphs", 2, 50, "#",
         "row 2, column 50: is not blank"},
        {"subtitle shading", "title", Screen::kTitle, "colours", 22, 31, "r",
         "row 22, column 31: has attribute 04h, not 08h"},
    };
    for (const auto& c : cases) {
        const auto parsed =
            ParseArtSource(ReplaceCells(ReadSource(c.name), c.block, c.row, c.column, c.cells));
        // Shows that the edit left the rows at their proper width and used known keys; otherwise
        // the check below would be judging a badly read image.
        ASSERT_TRUE(parsed.errors.empty()) << c.what;
        const auto errors = CheckScreen(c.screen, parsed.image);
        ASSERT_FALSE(errors.empty()) << c.what;
        EXPECT_NE(errors.front().find(c.message), std::string::npos)
            << c.what << ": " << errors.front();
    }
}

}  // namespace
}  // namespace corvo::art
