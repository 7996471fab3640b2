// The code page 437 table: known glyphs in every range, and the way back from Unicode.
#include "hosts/text/cp437.h"

#include <gtest/gtest.h>

namespace corvo::cp437 {
namespace {

// Checks the glyph table in three ways: chosen bytes against their known Unicode characters, the
// reverse lookup against the table itself, and the stored UTF-8 forms against bytes written out by
// hand.
TEST(Cp437, KnownGlyphsSitAtTheirBytes) {
    struct Case {
        int byte;
        char32_t glyph;
    };
    constexpr Case kCases[] = {
        {0, U' '},   {1, U'☺'},   {15, U'☼'},  {16, U'►'},  {31, U'▼'},
        {32, U' '},  {65, U'A'},  {126, U'~'}, {127, U'⌂'}, {128, U'Ç'},
        {130, U'é'}, {158, U'₧'}, {176, U'░'}, {196, U'─'}, {219, U'█'},
        {223, U'▀'}, {224, U'α'}, {227, U'π'}, {254, U'■'}, {255, U'\u00A0'},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(kGlyphs[c.byte], c.glyph) << "byte " << c.byte;
    }
}

TEST(Cp437, EveryGlyphButTheBlanksLeadsBackToItsByte) {
    // Starts at 1 because bytes 0 and 32 both hold a plain space, and one character can lead back
    // to only one byte.
    for (int byte = 1; byte < 256; ++byte) {
        EXPECT_EQ(ByteFromUnicode(kGlyphs[byte]), byte) << "byte " << byte;
    }
    // The euro sign is not in the table, and -1 reports that.
    EXPECT_EQ(ByteFromUnicode(U'€'), -1);
    EXPECT_EQ(ByteFromUnicode(U'\u00E8'), 138);  // è
}

TEST(Cp437, Utf8FormsMatchTheEncoding) {
    EXPECT_EQ(kUtf8Glyphs['A'].View(), "A");
    EXPECT_EQ(kUtf8Glyphs[130].View(), "\xC3\xA9");      // é
    EXPECT_EQ(kUtf8Glyphs[219].View(), "\xE2\x96\x88");  // █
    EXPECT_EQ(kUtf8Glyphs[0].View(), " ");
}

}  // namespace
}  // namespace corvo::cp437
