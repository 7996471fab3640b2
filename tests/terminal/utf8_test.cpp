// The UTF-8 decoder: the lengths a lead byte starts, whole sequences of each length, and every
// malformed form refused (overlong, surrogate, beyond U+10FFFF, cut short, a bad continuation).
#include "hosts/text/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace corvo::utf8 {
namespace {

// Two table tests pin the decoder from both ends: single lead bytes through SequenceLength, then
// whole byte strings through Decode. The lead bytes sit on both sides of each limit, so a limit
// moved by one fails: 0xC1 gives 0 because it could only start an overlong form, while 0xC2 gives
// 2.
TEST(Utf8, TheLengthALeadByteStarts) {
    const struct {
        uint8_t lead;
        int length;
    } cases[] = {{0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 0}, {0xC1, 0}, {0xC2, 2},
                 {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF5, 0}, {0xFF, 0}};
    for (const auto& c : cases) {
        // The int conversion makes a failure print a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(SequenceLength(c.lead), c.length) << "lead " << int{c.lead};
    }
}

TEST(Utf8, DecodesWellFormedSequencesAndRefusesTheRest) {
    const struct {
        const char* what;
        std::string_view bytes;
        // For C3 A9 the code is (0x03 << 6) | 0x29 = 0xE9. Decode takes exactly one character, so
        // "AB" and empty input give nullopt.
        std::optional<char32_t> code;
    } cases[] = {
        {"ASCII", "A", U'A'},
        {"two bytes", "\xC3\xA9", U'\u00E9'},
        {"three bytes", "\xE2\x96\x88", U'\u2588'},
        {"four bytes", "\xF0\x9D\x84\x9E", U'\U0001D11E'},
        {"the last character", "\xF4\x8F\xBF\xBF", U'\U0010FFFF'},
        {"overlong in two bytes", "\xC0\xAF", std::nullopt},
        {"overlong in three bytes", "\xE0\x80\xAF", std::nullopt},
        {"overlong in four bytes", "\xF0\x80\x80\xAF", std::nullopt},
        {"a surrogate", "\xED\xA0\x80", std::nullopt},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
        {"a lone continuation byte", "\x80", std::nullopt},
        {"cut short", "\xE2\x96", std::nullopt},
        {"a bad continuation", "\xC3\x28", std::nullopt},
        {"two characters", "AB", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes), c.code) << c.what;
}

}  // namespace
}  // namespace corvo::utf8
