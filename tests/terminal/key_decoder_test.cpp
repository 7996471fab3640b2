// The key decoder as tables: each key's sequences, modifiers, the Esc timeout, sequences split
// over reads, UTF-8, and input that must be dropped without losing the keys around it.
#include "hosts/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/key_table.h"

namespace corvo::terminal {
namespace {

// Nanoseconds in a millisecond; the decoder's times are all in nanoseconds.
constexpr uint64_t kMs = 1'000'000;
// One second, longer than both the 50 ms an Esc waits and the 500 ms a control string may stay
// open, so a Timeout this late settles whatever is still pending.
constexpr uint64_t kLongAfterNs = 1000 * kMs;

// Empties the queue into a text. An extended key takes two places in it, a 0 and then the scan
// code, so Up comes out as the bytes 0 and 72. Scan codes above 127 may turn negative as char,
// which does no harm here because Extended casts the same way.
std::string Drain(KeyDecoder& decoder) {
    std::string keys;
    while (decoder.KeyWaiting()) keys.push_back(static_cast<char>(decoder.PopKey()));
    return keys;
}

// Feeds the bytes in one read, lets the Esc timeout pass, and returns every key queued.
std::string Decode(std::string_view bytes) {
    // A new decoder for each call, so no half-read sequence or queued key passes from one case to
    // the next.
    KeyDecoder decoder;
    decoder.Feed(bytes, 0);
    // Without this, input whose meaning hangs on what follows would give nothing: a lone Esc
    // becomes the Esc key only here, Esc O becomes Alt-O, and a sequence left open is dropped.
    decoder.Timeout(kLongAfterNs);
    return Drain(decoder);
}

// The braces build the text from two separate chars, which keeps the leading 0; built from a C
// string it would end at that 0 and be empty.
std::string Extended(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

// The input and keys are std::string because both may hold a 0 byte. A literal still stops at its
// first 0, so such values are built with Extended or with a count and a char.
struct Case {
    const char* name;
    std::string input;
    std::string keys;
};

// Several terminals' spellings of one key must meet in one scan code: Home is 71 whether it comes
// as CSI H, SS3 H, 1~ or 7~. The numbers before a tilde have gaps (F5 is 15, F6 is 17) while the
// scan codes run on from 63 to 64, so no single offset maps them.
TEST(KeyDecoder, SequencesBecomeScanCodes) {
    const std::vector<Case> cases = {
        {"up", "\x1b[A", Extended(72)},
        {"down", "\x1b[B", Extended(80)},
        {"right", "\x1b[C", Extended(77)},
        {"left", "\x1b[D", Extended(75)},
        {"home", "\x1b[H", Extended(71)},
        {"end", "\x1b[F", Extended(79)},
        {"ss3 up", "\x1bOA", Extended(72)},
        {"ss3 down", "\x1bOB", Extended(80)},
        {"ss3 right", "\x1bOC", Extended(77)},
        {"ss3 left", "\x1bOD", Extended(75)},
        {"ss3 home", "\x1bOH", Extended(71)},
        {"ss3 end", "\x1bOF", Extended(79)},
        {"home tilde", "\x1b[1~", Extended(71)},
        {"insert", "\x1b[2~", Extended(82)},
        {"delete", "\x1b[3~", Extended(83)},
        {"end tilde", "\x1b[4~", Extended(79)},
        {"page up", "\x1b[5~", Extended(73)},
        {"page down", "\x1b[6~", Extended(81)},
        {"rxvt home", "\x1b[7~", Extended(71)},
        {"rxvt end", "\x1b[8~", Extended(79)},
        {"f1", "\x1bOP", Extended(59)},
        {"f2", "\x1bOQ", Extended(60)},
        {"f3", "\x1bOR", Extended(61)},
        {"f4", "\x1bOS", Extended(62)},
        {"f1 vt", "\x1b[11~", Extended(59)},
        {"f4 vt", "\x1b[14~", Extended(62)},
        {"f5", "\x1b[15~", Extended(63)},
        {"f6", "\x1b[17~", Extended(64)},
        {"f7", "\x1b[18~", Extended(65)},
        {"f8", "\x1b[19~", Extended(66)},
        {"f9", "\x1b[20~", Extended(67)},
        {"f10", "\x1b[21~", Extended(68)},
        {"f11", "\x1b[23~", Extended(133)},
        {"f12", "\x1b[24~", Extended(134)},
        {"linux f1", "\x1b[[A", Extended(59)},
        {"linux f5", "\x1b[[E", Extended(63)},
        {"shift tab", "\x1b[Z", Extended(15)},
        {"ctrl right", "\x1b[1;5C", Extended(116)},
        {"shift up is up", "\x1b[1;2A", Extended(72)},
        {"alt ss3 left", "\x1bO3D", Extended(155)},
        {"ctrl delete", "\x1b[3;5~", Extended(147)},
        {"shift f5", "\x1b[15;2~", Extended(88)},
        {"shift f1", "\x1b[1;2P", Extended(84)},
        {"keypad enter", "\x1bOM", "\r"},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.input), c.keys) << c.name;
}

// Shift, Alt and Ctrl (modifier parameters 2, 3 and 5, and their sums) give the PC's own codes,
// in every form a terminal sends them; Shift leaves the cursor and editing keys as they are.
TEST(KeyDecoder, ModifiedKeysAreThePcsCodes) {
    // The parameter is 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl, so 6 is Ctrl with Shift and 8
    // is all three. F1 to F10 run in step from 84 with Shift, 94 with Ctrl and 104 with Alt:
    // Ctrl-F10 is 94 + 9 = 103. F11 and F12 stand outside that run, at 135 to 140. The rxvt rows
    // carry the modifier in the final byte instead: ^ for Ctrl, @ for Ctrl with Shift, or a small
    // letter.
    const std::vector<Case> cases = {
        {"ctrl f1", "\x1b[1;5P", Extended(94)},
        {"alt f1", "\x1b[1;3P", Extended(104)},
        {"shift f1 ss3", "\x1bO2P", Extended(84)},
        {"ctrl f4 ss3", "\x1bO5S", Extended(97)},
        {"shift f1 vt", "\x1b[11;2~", Extended(84)},
        {"ctrl f6", "\x1b[17;5~", Extended(99)},
        {"alt f9", "\x1b[20;3~", Extended(112)},
        {"shift f10", "\x1b[21;2~", Extended(93)},
        {"ctrl f10", "\x1b[21;5~", Extended(103)},
        {"alt f10", "\x1b[21;3~", Extended(113)},
        {"shift f11", "\x1b[23;2~", Extended(135)},
        {"shift f12", "\x1b[24;2~", Extended(136)},
        {"ctrl f11", "\x1b[23;5~", Extended(137)},
        {"ctrl f12", "\x1b[24;5~", Extended(138)},
        {"alt f11", "\x1b[23;3~", Extended(139)},
        {"alt f12", "\x1b[24;3~", Extended(140)},
        {"ctrl left", "\x1b[1;5D", Extended(115)},
        {"ctrl up", "\x1b[1;5A", Extended(141)},
        {"ctrl down", "\x1b[1;5B", Extended(145)},
        {"ctrl home", "\x1b[1;5H", Extended(119)},
        {"ctrl end", "\x1b[1;5F", Extended(117)},
        {"ctrl home tilde", "\x1b[1;5~", Extended(119)},
        {"ctrl page up", "\x1b[5;5~", Extended(132)},
        {"ctrl page down", "\x1b[6;5~", Extended(118)},
        {"ctrl insert", "\x1b[2;5~", Extended(146)},
        {"alt up", "\x1b[1;3A", Extended(152)},
        {"alt down", "\x1b[1;3B", Extended(160)},
        {"alt left", "\x1b[1;3D", Extended(155)},
        {"alt right", "\x1b[1;3C", Extended(157)},
        {"alt home", "\x1b[1;3H", Extended(151)},
        {"alt end", "\x1b[1;3F", Extended(159)},
        {"alt page up", "\x1b[5;3~", Extended(153)},
        {"alt page down", "\x1b[6;3~", Extended(161)},
        {"alt insert", "\x1b[2;3~", Extended(162)},
        {"alt delete", "\x1b[3;3~", Extended(163)},
        {"shift delete is delete", "\x1b[3;2~", Extended(83)},
        {"ctrl left ss3", "\x1bO5D", Extended(115)},
        {"rxvt shift right", "\x1b[c", Extended(77)},
        {"rxvt ctrl left", "\x1bOd", Extended(115)},
        {"rxvt ctrl f1", "\x1b[11^", Extended(94)},
        {"rxvt ctrl shift home", "\x1b[7@", Extended(119)},
        {"shift tab with its modifier", "\x1b[1;2Z", Extended(15)},
        {"alt wins over ctrl and shift", "\x1b[1;8C", Extended(157)},
        {"ctrl wins over shift", "\x1b[1;6P", Extended(94)},
        {"empty modifier is none", "\x1b[1;C", Extended(77)},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.input), c.keys) << c.name;
}

// A combination the PC has no code for is dropped, never turned into the plain key.
TEST(KeyDecoder, ModifiedKeysWithoutAPcCodeAreDropped) {
    // Meta adds 8, so 9 is Meta alone and 13 is Meta with Ctrl; 17 goes past the known modifiers
    // and 0 lies below the lowest value, 1. Dropping takes the whole sequence with its final
    // letter, as the last row shows: the C is not typed, and the x after it is.
    const std::vector<Case> cases = {
        {"meta right", "\x1b[1;9C", ""},
        {"meta ctrl f1", "\x1b[1;13P", ""},
        {"modifier beyond meta", "\x1b[1;17A", ""},
        {"modifier zero", "\x1b[1;0A", ""},
        {"ctrl tab", "\x1b[1;5Z", ""},
        {"ctrl keypad enter", "\x1bO5M", ""},
        {"three parameters", "\x1b[1;5;5C", ""},
        {"number before a letter", "\x1b[2;5C", ""},
        {"then a key", "\x1b[1;9Cx", "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.input), c.keys) << c.name;
}

// Bytes outside any sequence pass through as they are, with two exceptions: 0x7f becomes
// backspace, and a 0 byte becomes the pair 0, 3, since a bare 0 in the queue would read as the
// start of an extended key. Esc with a key in the same read is Alt. Esc O could still begin an SS3
// sequence, so a space, which cannot continue one, gives Alt-O and is then typed itself.
TEST(KeyDecoder, PlainBytesAndControls) {
    const std::vector<Case> cases = {
        {"letters", "aZ9", "aZ9"},
        {"delete byte is backspace", "\x7f", "\x08"},
        {"backspace", "\x08", "\x08"},
        {"enter", "\r", "\r"},
        {"line feed is ctrl-j, not enter", "\n", "\n"},
        {"crlf", "\r\n", "\r\n"},
        {"tab", "\t", "\t"},
        {"ctrl-c", "\x03", "\x03"},
        {"ctrl-z passes", "\x1a", "\x1a"},
        {"ctrl-space", std::string(1, '\0'), Extended(3)},
        {"lone esc", "\x1b", "\x1b"},
        {"esc then a letter at once is alt", "\x1bx", Extended(45)},
        {"esc then a capital at once is alt", "\x1bX", Extended(45)},
        {"alt minus and equals", "\x1b-\x1b=", Extended(130) + Extended(131)},
        {"esc then punctuation is alt", "\x1b.", Extended(52)},
        {"alt o alone", "\x1bO", Extended(24)},
        {"alt o then a space", "\x1bO ", Extended(24) + " "},
        {"esc esc is alt-esc", "\x1b\x1b", Extended(1)},
        {"esc then enter is alt-enter", "\x1b\r", Extended(28)},
        {"keys around a sequence", "ab\x1b[Bcd", "ab" + Extended(80) + "cd"},
        {"a run of arrows", "\x1b[A\x1b[A\x1b[D", Extended(72) + Extended(72) + Extended(75)},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.input), c.keys) << c.name;
}

// What a terminal sends for a row of the key table: xterm's sequences, Esc before a key held
// with Alt, the ASCII control codes for Ctrl; nullopt for a key a terminal cannot send.
std::optional<std::string> TerminalBytes(const keytable::Row& row) {
    // Returns the bytes of one key press. Keys with a CSI or SS3 form carry their modifier inside
    // the sequence and return early; the others build their plain byte first and get Alt's Esc in
    // front at the end.
    struct Named {
        const char* key;
        const char* plain;   // with no modifier
        const char* format;  // with modifier m: the sequence with %d for m; null for none
    };
    // F1 changes shape with a modifier: SS3 P when plain, but CSI 1;mP when held with one, because
    // the parameter goes into the CSI form.
    static const Named kNamed[] = {
        {"ArrowUp", "\x1b[A", "\x1b[1;%dA"},    {"ArrowDown", "\x1b[B", "\x1b[1;%dB"},
        {"ArrowRight", "\x1b[C", "\x1b[1;%dC"}, {"ArrowLeft", "\x1b[D", "\x1b[1;%dD"},
        {"Home", "\x1b[H", "\x1b[1;%dH"},       {"End", "\x1b[F", "\x1b[1;%dF"},
        {"PageUp", "\x1b[5~", "\x1b[5;%d~"},    {"PageDown", "\x1b[6~", "\x1b[6;%d~"},
        {"Insert", "\x1b[2~", "\x1b[2;%d~"},    {"Delete", "\x1b[3~", "\x1b[3;%d~"},
        {"F1", "\x1bOP", "\x1b[1;%dP"},         {"F10", "\x1b[21~", "\x1b[21;%d~"},
        {"F11", "\x1b[23~", "\x1b[23;%d~"},     {"F12", "\x1b[24~", "\x1b[24;%d~"},
    };
    const std::string& modifiers = row.modifiers;
    // The caller reports a missing value as a failure, so a Meta row must be marked skip for the
    // terminal in the table.
    if (modifiers == "meta") return std::nullopt;
    // The modifier parameter as xterm counts it. Any other text in the column, the empty one
    // included, counts as 1, no modifier.
    const int xtermModifier = modifiers == "shift"  ? 2
                              : modifiers == "alt"  ? 3
                              : modifiers == "ctrl" ? 5
                                                    : 1;
    for (const Named& named : kNamed) {
        if (row.key != named.key) continue;
        // A plain key is sent in its short form, with no parameter at all.
        if (xtermModifier == 1) return named.plain;
        // The longest result is Esc [24;5~, seven bytes and the closing 0, so 16 is enough.
        char sequence[16];
        std::snprintf(sequence, sizeof sequence, named.format, xtermModifier);
        return sequence;
    }
    std::string plain;
    if (row.key == "Enter") {
        // Shift and Alt leave Enter a carriage return; Ctrl makes it a line feed, which the
        // decoder keeps apart from Enter.
        plain = modifiers == "ctrl" ? "\n" : "\r";
    } else if (row.key == "Backspace") {
        // The decoder turns 0x7f into 8, so these two presses differ on the wire; Ctrl's byte is
        // already 8.
        plain = modifiers == "ctrl" ? "\x08" : "\x7f";
    } else if (row.key == "Tab") {
        // Shift-Tab has a sequence of its own; Tab's control byte could not show the Shift.
        if (modifiers == "shift") return "\x1b[Z";
        plain = "\t";
    } else if (row.key == "Escape") {
        plain = "\x1b";
    } else if (row.key.size() == 1 && modifiers == "ctrl") {
        const char c = row.key[0];
        // These digits and signs need their own lines, as the mask below would give other codes: 2
        // would become 0x12, 6 would become 0x16, and the minus 0x0d, which is Enter. The 0 byte
        // is built by count because a literal would come out empty.
        if (c == '2' || c == ' ') return std::string(1, '\0');
        if (c == '6') return "\x1e";
        if (c == '-') return "\x1f";
        // Keeps the low five bits, so c gives 0x43 & 0x1f = 3, the byte of Ctrl-C. The cast to
        // unsigned char is there because toupper is undefined for negative values other than EOF.
        return std::string(1,
                           static_cast<char>(std::toupper(static_cast<unsigned char>(c)) & 0x1f));
    } else if (!row.key.empty() && static_cast<unsigned char>(row.key[0]) >= ' ' &&
               row.key != "Shift") {
        // The first byte is compared as unsigned, so the lead byte of a UTF-8 character, such as
        // 0xc3, counts as above the space instead of as a negative number. Shift needs no work
        // here: the row's key is already the character it types.
        plain = row.key;  // a typed character, in UTF-8
    } else {
        // Reached by Shift pressed on its own and by a row with no key, neither of which sends a
        // byte.
        return std::nullopt;
    }
    // Only keys built in plain get here with Alt, so Alt-Escape becomes Esc Esc, while Alt with an
    // arrow has already returned with its parameter.
    return modifiers == "alt" ? "\x1b" + plain : plain;
}

// The one key table, as a terminal sends each key.
TEST(KeyDecoder, GivesEachRowOfTheKeyTable) {
    const std::vector<keytable::Row> rows = keytable::ReadTable();
    // A table cut short would leave the loop little or nothing to check and the test would still
    // pass, so the row count is asserted first.
    ASSERT_GT(rows.size(), 40u);
    for (const keytable::Row& row : rows) {
        std::vector<int> expected;
        // Skipped rows leave before TerminalBytes is asked, so keys a terminal cannot send are no
        // failure. For a row marked full or none, expected is left empty, and the loop goes on to
        // check that the decoder gives no key for those bytes.
        if (row.OutcomeOn("terminal", &expected) == keytable::Outcome::kSkip) continue;
        const std::optional<std::string> bytes = TerminalBytes(row);
        // A row added to the table without a terminal form fails here instead of going unchecked.
        if (!bytes) {
            ADD_FAILURE() << "no terminal bytes for " << row.press;
            continue;
        }
        std::vector<int> got;
        // Through unsigned char, so that scan code 133 compares as 133 and not as -123 where char
        // is signed.
        for (char key : Decode(*bytes)) got.push_back(static_cast<unsigned char>(key));
        EXPECT_EQ(got, expected) << "press=" << row.press;
    }
}

// Alt with a letter or digit is sent as Esc and the key; the PC gives the key's scan code, by
// the rows of the keyboard.
TEST(KeyDecoder, AltWithEveryLetterAndDigitIsTheKeysScanCode) {
    // One row of the keyboard, whose scan codes rise by one from left to right.
    struct Row {
        std::string_view keys;
        int firstScanCode;
    };
    // The key's place in the text is added to the first code: p is the tenth letter of its row, 16
    // + 9 = 25, and 0 ends the digits at 120 + 9 = 129.
    constexpr Row kRows[] = {
        {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}, {"1234567890", 120}};
    for (const Row& row : kRows) {
        for (std::size_t i = 0; i < row.keys.size(); ++i) {
            const char key = row.keys[i];
            const std::string expected = Extended(row.firstScanCode + static_cast<int>(i));
            EXPECT_EQ(Decode(std::string({'\x1b', key})), expected) << "alt " << key;
            // Alt with Shift: the same key
            const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
            // The capitals O, P and X also open SS3, DCS and SOS after an Esc. They come out as
            // Alt keys only because Decode lets the timeout pass with nothing following. Digits
            // have no capital and simply run twice.
            EXPECT_EQ(Decode(std::string({'\x1b', upper})), expected) << "alt shift " << upper;
            // An Esc that waited past the timeout stays Esc, and the key is the plain key.
            KeyDecoder decoder;
            decoder.Feed(0x1b, 0);
            // Exactly at the timeout and with no call to Timeout in between: Feed itself must
            // first settle the Esc whose time is up, and the limit itself already counts as too
            // late.
            decoder.Feed(static_cast<uint8_t>(key), KeyDecoder::kEscapeTimeoutNs);
            EXPECT_EQ(Drain(decoder), std::string({'\x1b', key})) << "esc, pause, " << key;
        }
    }
}

// Dropping must stop at the right byte. Paste markers go but the text between them stays; a
// control or an Esc that breaks into a sequence still does its own work; and forty digits of
// parameter are swallowed up to the final A without spilling into typed keys.
TEST(KeyDecoder, UnknownBrokenAndInvalidInputIsDropped) {
    // The UTF-8 rows become the PC's character codes, so e acute is 0x82, and a character with no
    // code there gives nothing. Malformed forms are rejected, not decoded: 0xc0 0xaf would be an
    // overlong slash, 0xed 0xa0 0x80 is the surrogate U+D800, and 0xf4 0x90 0x80 0x80 would be
    // U+110000. A character broken off by q loses only its own bytes.
    const std::vector<Case> cases = {
        {"paste markers", "\x1b[200~hi\x1b[201~", "hi"},
        {"device attributes reply", "\x1b[?1;2c", ""},
        {"unknown tilde key", "\x1b[99~", ""},
        {"cursor report", "\x1b[12;40R", ""},
        {"unknown final", "\x1b[5A", ""},
        {"focus in", "\x1b[I", ""},
        {"sequence cut by a control", "\x1b[1;\r", "\r"},
        {"sequence cut by esc", "\x1b[1\x1b[A", Extended(72)},
        {"endless parameters", "\x1b[" + std::string(40, '1') + "Ab", "b"},
        {"sequence left open", "\x1b[1;5", ""},
        {"e acute", "\xc3\xa9", "\x82"},
        {"full block", "\xe2\x96\x88", "\xdb"},
        {"smiley", "\xe2\x98\xba", "\x01"},
        {"no such glyph", "\xe2\x82\xac", ""},
        {"emoji", "\xf0\x9f\x98\x80", ""},
        {"stray continuation", "\xa9z", "z"},
        {"invalid lead", "\xff\xfez", "z"},
        {"overlong slash", "\xc0\xaf", ""},
        {"overlong three bytes", "\xe0\x80\xaf", ""},
        {"surrogate", "\xed\xa0\x80", ""},
        {"above unicode", "\xf4\x90\x80\x80", ""},
        {"cut-off character then a key", "\xe2\x96q", "q"},
        {"cut-off character at the end", "\xe2\x96", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.input), c.keys) << c.name;
}

// An Esc alone is the Esc key once 50 ms pass with nothing after it: written out here, not read
// from the decoder, so that a changed timeout fails.
constexpr uint64_t kEscAloneAfterNs = 50 * kMs;

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
    KeyDecoder decoder;
    // Fed at 100 ms rather than 0, so a deadline not counted from the time of the read would show:
    // it must be 150 ms.
    decoder.Feed(0x1b, 100 * kMs);
    EXPECT_TRUE(decoder.Pending());
    EXPECT_EQ(decoder.DeadlineNs(), 100 * kMs + kEscAloneAfterNs);
    // One nanosecond early the Esc must still wait; at the deadline itself, below, it becomes a
    // key.
    decoder.Timeout(100 * kMs + kEscAloneAfterNs - 1);
    EXPECT_FALSE(decoder.KeyWaiting());
    decoder.Timeout(decoder.DeadlineNs());
    EXPECT_EQ(Drain(decoder), "\x1b");
    EXPECT_FALSE(decoder.Pending());
}

// The same bytes mean different things by the time between reads. Within 50 ms they join into one
// key; after it, a lone Esc is given as the Esc key and the rest is typed, while a sequence
// already under way is thrown away and only the late bytes are typed.
TEST(KeyDecoder, SplitReads) {
    struct Feed {
        std::string bytes;
        uint64_t atNs;
    };
    struct SplitCase {
        const char* name;
        std::vector<Feed> feeds;
        std::string keys;
    };
    const std::vector<SplitCase> cases = {
        {"csi in two reads", {{"\x1b[", 0}, {"A", 5 * kMs}}, Extended(72)},
        {"esc alone then the rest", {{"\x1b", 0}, {"[1;5C", 10 * kMs}}, Extended(116)},
        {"tilde key in three reads",
         {{"\x1b", 0}, {"[2", 1 * kMs}, {"4~", 2 * kMs}},
         Extended(134)},
        {"utf-8 in two reads", {{"\xc3", 0}, {"\xa9", 3 * kMs}}, "\x82"},
        {"late bracket after esc", {{"\x1b", 0}, {"[A", 60 * kMs}}, "\x1b[A"},
        {"late letter after esc", {{"\x1b", 0}, {"x", 200 * kMs}}, "\x1bx"},
        {"stalled sequence is dropped", {{"\x1b[1;", 0}, {"5C", 70 * kMs}}, "5C"},
    };
    for (const SplitCase& c : cases) {
        KeyDecoder decoder;
        // No Timeout is called between reads, so Feed must notice from its own time that an
        // earlier deadline has passed. The times in a case therefore never go backwards.
        for (const Feed& feed : c.feeds) decoder.Feed(feed.bytes, feed.atNs);
        // Counted from the last read, so whatever that read left pending is settled too.
        decoder.Timeout(c.feeds.back().atNs + kLongAfterNs);
        EXPECT_EQ(Drain(decoder), c.keys) << c.name;
    }
}

// DCS, OSC, APC, PM and SOS strings (a terminal's late answer, a pasted title) are swallowed
// whole up to ST or BEL, never typed; the keys around them stay keys.
TEST(KeyDecoder, ControlStringsAreNeverKeys) {
    // An introducer with nothing after it is an Alt key: Esc P gives 25, the code of p. Once text
    // follows, everything up to the end is swallowed, even a 3 that would otherwise be Ctrl-C. An
    // Esc inside ends the string; if no backslash follows, it begins a new sequence, so Esc [A
    // still gives Up.
    const std::vector<Case> cases = {
        {"dcs version reply", "\x1bP>|tmux 3.3a\x1b\\", ""},
        {"dcs then a key", "\x1bP>|tmux 3.3a\x1b\\a", "a"},
        {"osc title with bel", "x\x1b]0;pwned\x07y", "xy"},
        {"osc colour with st", "\x1b]11;rgb:0000/0000/0000\x1b\\", ""},
        {"apc", "\x1b_Gi=31;OK\x1b\\", ""},
        {"pm", "\x1b^private\x1b\\z", "z"},
        {"sos", "\x1bXstart of string\x07", ""},
        {"controls inside are text", "\x1bPa\r\tb\x03\x1b\\", ""},
        {"an esc inside ends it and starts a key", "\x1b]0;title\x1b[A", Extended(72)},
        {"alt-p alone", "\x1bP", Extended(25)},
        {"alt-] alone", "\x1b]", Extended(27)},
        {"alt-shift-x alone", "\x1bX", Extended(45)},
        {"alt-[ alone", "\x1b[", Extended(26)},
        {"alt-\\ is st outside a string", "\x1b\\", Extended(43)},
        {"unterminated", "\x1bPq#0;2;0;0;0", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.input), c.keys) << c.name;
}

TEST(KeyDecoder, ControlStringsSplitOrLeftOpenAreDropped) {
    struct Feed {
        std::string bytes;
        uint64_t atNs;
    };
    struct SplitCase {
        const char* name;
        std::vector<Feed> feeds;
        std::string keys;
    };
    // Two limits meet here. An introducer alone waits the 50 ms of an Esc, so text 60 ms later is
    // typed after Alt-]. Once the string has text, it has 500 ms from its start: a BEL at 450 ms
    // still closes it, while bytes at 600 ms are keys.
    const std::vector<SplitCase> cases = {
        {"dcs in three reads",
         {{"\x1bP>|tm", 0}, {"ux 3.3a", 120 * kMs}, {"\x1b\\ok", 300 * kMs}},
         "ok"},
        {"st split between its bytes", {{"\x1b]0;t\x1b", 0}, {"\\k", 10 * kMs}}, "k"},
        {"bel late in the time allowed", {{"\x1b]0;t", 0}, {"itle\x07k", 450 * kMs}}, "k"},
        {"left open: keys after its time are keys", {{"\x1b]0;t", 0}, {"ab", 600 * kMs}}, "ab"},
        {"a lone esc after its introducer time is alt",
         {{"\x1b]", 0}, {"0;x", 60 * kMs}},
         Extended(27) + "0;x"},
    };
    for (const SplitCase& c : cases) {
        KeyDecoder decoder;
        for (const Feed& feed : c.feeds) decoder.Feed(feed.bytes, feed.atNs);
        decoder.Timeout(c.feeds.back().atNs + kLongAfterNs);
        EXPECT_EQ(Drain(decoder), c.keys) << c.name;
    }

    // A string that never ends holds keys at most 500 ms from its start, whatever comes.
    KeyDecoder decoder;
    decoder.Feed(std::string_view("\x1bP1$r"), 0);
    EXPECT_TRUE(decoder.Pending());
    EXPECT_EQ(decoder.DeadlineNs(), 500 * kMs);
    // More text one millisecond before the end must not push the deadline back; otherwise a steady
    // stream could hold the keyboard for good.
    decoder.Feed(std::string_view("more"), 499 * kMs);
    EXPECT_EQ(decoder.DeadlineNs(), 500 * kMs);
    decoder.Timeout(500 * kMs);
    EXPECT_FALSE(decoder.Pending());
    // The swallowed text is discarded when the time runs out, not handed over late as keys.
    EXPECT_FALSE(decoder.KeyWaiting());

    // And at most a few kilobytes of it: what follows is keys again.
    KeyDecoder longString;
    // No timeout is involved here, only length: the 4096 x's and the y that goes past them are
    // swallowed, and the z is the first key again.
    longString.Feed("\x1b]" + std::string(4096, 'x') + "yz", 0);
    EXPECT_EQ(Drain(longString), "z");
}

// The flag is apart from the key queue. Taking it clears it, so one Ctrl-C is reported once, but
// the byte 3 stays in its place between x and y.
TEST(KeyDecoder, CtrlCRaisesTheBreakFlagOnce) {
    KeyDecoder decoder;
    EXPECT_FALSE(decoder.TakeCtrlBreak());
    decoder.Feed(std::string_view("x\x03y"), 0);
    EXPECT_TRUE(decoder.TakeCtrlBreak());
    EXPECT_FALSE(decoder.TakeCtrlBreak());
    EXPECT_EQ(Drain(decoder), "x\x03y");  // the 3 stays queued as a key
}

// Nothing is read until the end, so the queue has to hold 5000 rounds of three bytes, 15,000 in
// all, in the order typed. Each read holds whole keys, so the passing milliseconds leave no
// deadline to run out.
TEST(KeyDecoder, TypedAheadKeysAreAllKept) {
    KeyDecoder decoder;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        decoder.Feed(std::string_view("k\x1b[D"), static_cast<uint64_t>(i) * kMs);
        expected += "k" + Extended(75);
    }
    EXPECT_EQ(Drain(decoder), expected);
}

}  // namespace
}  // namespace corvo::terminal
