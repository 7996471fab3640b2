// The start-up query: the colour depth from the setting, the environment and what the terminal
// answers (or its silence), the reader that takes answers out of the input and leaves keys, and
// the bytes that give the terminal back.
#include "hosts/terminal/startup_query.h"

#include <gtest/gtest.h>

namespace corvo::terminal {
namespace {

constexpr const char* kSilent = "";
// The reply to the device attributes request. It closes each of the non-silent answer strings
// here.
constexpr const char* kDeviceAttributes = "\x1b[?62;22c";
// A version answer, ESC P > | with the name, ended by ESC \, and then the closing reply. No status
// string reports a colour, so the name alone must decide.
constexpr const char* kTmux = "\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c";
// The first status string gives the colour back as RGB 1:2:3, the second reports cursor shape 2.
constexpr const char* kRgbReported = "\x1bP1$r0;38:2::1:2:3m\x1b\\\x1bP1$r2 q\x1b\\\x1b[?64;22c";
// Here the status string comes back with palette index 16 instead of an RGB colour: the terminal
// did not keep the components.
constexpr const char* kRgbAsIndex = "\x1bP1$r0;38;5;16m\x1b\\\x1b[?64;22c";
// ESC P 0 $ r marks a request as invalid; here it is given to both status questions.
constexpr const char* kNothingKnown = "\x1bP0$r\x1b\\\x1bP0$r\x1b\\\x1b[?62c";

// The whole decision as the terminal makes it: setting, environment, and when those leave it
// open, the answers the terminal gave to the query.
ColourDepth Decide(const char* setting, const char* colorTerm, const char* term,
                   const char* answers) {
    // value() throws when the text is no known setting, so the table may hold valid settings only.
    const ColourSetting forced = ParseColourSetting(setting).value();
    const std::optional<ColourDepth> settled = DepthFromEnvironment(forced, colorTerm, term);
    // A settled depth returns before the answers are looked at, which is why a row can pair the
    // setting 256 with the tmux answers and still expect 256 colours.
    if (settled) return *settled;
    EXPECT_TRUE(QueryWanted(forced, term));
    QueryReader reader(true);
    reader.Feed(answers, 0);
    // Release turns anything still held into keys, so the check after it shows that the answers
    // were used up completely and none of their bytes would reach the program as typing.
    reader.Release();
    EXPECT_EQ(reader.TakeKeys(), "");
    return DepthFromAnswers(reader.Answers());
}

TEST(StartupQuery, ColourDepthFromSettingEnvironmentAndAnswers) {
    struct Case {
        const char* setting;
        const char* colorTerm;
        const char* term;
        const char* answers;
        ColourDepth depth;
    };
    // The rows also fix the precedence: the setting wins over COLORTERM and TERM, even over linux,
    // and these win over the answers. When nothing decides, the result is 256 colours.
    const Case cases[] = {
        {"24bit", nullptr, "xterm-256color", kSilent, ColourDepth::kTrueColour},
        {"256", "truecolor", "xterm-direct", kTmux, ColourDepth::kXterm256},
        {"256", nullptr, "linux", kSilent, ColourDepth::kXterm256},
        {nullptr, "truecolor", "xterm-256color", kSilent, ColourDepth::kTrueColour},
        {"", "24bit", nullptr, kSilent, ColourDepth::kTrueColour},
        {nullptr, nullptr, "xterm-direct", kSilent, ColourDepth::kTrueColour},
        {nullptr, nullptr, "linux", kSilent, ColourDepth::kLinuxConsole},
        {nullptr, nullptr, "screen-256color", kTmux, ColourDepth::kTrueColour},
        {nullptr, "", "xterm-256color", kRgbReported, ColourDepth::kTrueColour},
        {nullptr, nullptr, "xterm-256color", kRgbAsIndex, ColourDepth::kXterm256},
        {nullptr, nullptr, "xterm-256color", kNothingKnown, ColourDepth::kXterm256},
        {nullptr, nullptr, "xterm-256color", kDeviceAttributes, ColourDepth::kXterm256},
        {nullptr, nullptr, "xterm-256color", kSilent, ColourDepth::kXterm256},
        {nullptr, nullptr, nullptr, kSilent, ColourDepth::kXterm256},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decide(c.setting, c.colorTerm, c.term, c.answers), c.depth)
            << (c.setting ? c.setting : "-") << " / " << (c.colorTerm ? c.colorTerm : "-") << " / "
            << (c.term ? c.term : "-") << " / answers " << ::testing::PrintToString(c.answers);
    }
}

TEST(StartupQuery, SettingsAndWhatIsAsked) {
    EXPECT_EQ(ParseColourSetting(nullptr), ColourSetting::kNone);
    EXPECT_EQ(ParseColourSetting("24bit"), ColourSetting::kTrueColour);
    EXPECT_EQ(ParseColourSetting("256"), ColourSetting::kXterm256);
    // An unknown word gives nullopt, which is different from kNone for no setting, and case
    // matters.
    EXPECT_EQ(ParseColourSetting("16m"), std::nullopt);
    EXPECT_EQ(ParseColourSetting("24BIT"), std::nullopt);

    // There is no query when the setting or the Linux console already fixes the depth; a missing
    // TERM fixes nothing, so the terminal is asked.
    EXPECT_FALSE(QueryWanted(ColourSetting::kTrueColour, "xterm"));
    EXPECT_FALSE(QueryWanted(ColourSetting::kNone, "linux"));
    EXPECT_TRUE(QueryWanted(ColourSetting::kNone, nullptr));

    // Every question comes before the device attributes that fence them.
    const std::string colour = QueryBytes(true);
    const std::string shapeOnly = QueryBytes(false);
    EXPECT_NE(colour.find("\x1b[>0q"), std::string::npos);
    EXPECT_NE(colour.find("\x1bP$qm\x1b\\"), std::string::npos);
    EXPECT_EQ(shapeOnly.find("\x1b[>0q"), std::string::npos);
    for (const std::string& bytes : {colour, shapeOnly}) {
        EXPECT_NE(bytes.find("\x1bP$q q\x1b\\"), std::string::npos);
        // The request is three bytes long, so it must stand at the very end. A terminal replies in
        // order: once this reply is in, an earlier question without an answer will not get one.
        EXPECT_EQ(bytes.rfind("\x1b[c"), bytes.size() - 3);
    }
}

TEST(StartupQuery, AnswersAreTakenOutAndKeysStayInOrder) {
    struct Case {
        const char* name;
        std::string input;
        std::string keys;
        std::string version;
        // -1 stands for no shape reported, and fenced tells whether the device attributes reply
        // was seen.
        int cursorShape;
        bool fenced;
    };
    // Keys and answers share their first bytes: ESC [ opens both an arrow key and the closing
    // reply, and ESC P is both Alt+P and the start of a status string. The reader must return
    // complete what turns out to be no answer, while an answer with the unusable shape 17 is
    // dropped and does not become keys.
    const Case cases[] = {
        {"keys around answers", "h\x1bP>|tmux 3.3a\x1b\\x\x1bP1$r4 q\x1b\\y\x1b[?62;22cz", "hxyz",
         "tmux 3.3a", 4, true},
        {"an arrow typed meanwhile", "\x1b[A\x1b[?1;2c\x1bOB", "\x1b[A\x1bOB", "", -1, true},
        {"answers ended by BEL", "\x1bP>|kitty(0.26.5)\a\x1bP1$r1 q\a\x1b[?62c", "",
         "kitty(0.26.5)", 1, true},
        {"Alt+P is no answer", "\x1bPx\x1b[?62c", "\x1bPx", "", -1, true},
        {"a status string never ended", "\x1bP1$r" + std::string(300, 'a'),
         "\x1bP1$r" + std::string(300, 'a'), "", -1, false},
        {"a shape out of range", "\x1bP1$r17 q\x1b\\", "", "", -1, false},
        {"silence", "", "", "", -1, false},
    };
    for (const Case& c : cases) {
        // Input can be split between reads at any byte, so one byte at a time must give the same
        // result as the whole.
        for (const bool byteByByte : {false, true}) {
            QueryReader reader(true);
            if (byteByByte) {
                // The view covers a variable that ends with this pass of the loop, so the reader
                // must copy what it holds back.
                for (char b : c.input) reader.Feed(std::string_view(&b, 1), 0);
            } else {
                reader.Feed(c.input, 0);
            }
            reader.Release();
            const std::string where = std::string(c.name) + (byteByByte ? " (bytewise)" : "");
            EXPECT_EQ(reader.TakeKeys(), c.keys) << where;
            EXPECT_EQ(reader.Answers().version, c.version) << where;
            EXPECT_EQ(reader.Answers().cursorShape, c.cursorShape) << where;
            EXPECT_EQ(reader.Answers().fenced, c.fenced) << where;
        }
    }
}

TEST(StartupQuery, AHeldStartBecomesKeysAfterItsTime) {
    QueryReader reader(false);
    // A lone ESC may be the key or the start of an answer, so it is held with the time it came and
    // is not yet given out as a key.
    reader.Feed("\x1b", 1000);
    EXPECT_TRUE(reader.Holding());
    EXPECT_EQ(reader.TakeKeys(), "");
    // The limit is inclusive: one nanosecond before kHoldNs has passed the byte is still held, and
    // at exactly kHoldNs it becomes a key.
    reader.Timeout(1000 + QueryReader::kHoldNs - 1);
    EXPECT_TRUE(reader.Holding());
    reader.Timeout(1000 + QueryReader::kHoldNs);
    EXPECT_FALSE(reader.Holding());
    EXPECT_EQ(reader.TakeKeys(), "\x1b");

    // An invalid answer answers the oldest question: without the colour asked, the shape.
    QueryReader shapeOnly(false);
    shapeOnly.Feed("\x1bP0$r\x1b\\\x1b[?62c", 0);
    // nullopt means the colour question has no answer, false that it was answered with a refusal.
    // With both questions asked, the first refusal goes to the colour, and the shape still gets
    // its own answer, 3.
    EXPECT_EQ(shapeOnly.Answers().rgbColours, std::nullopt);
    QueryReader both(true);
    both.Feed("\x1bP0$r\x1b\\\x1bP1$r3 q\x1b\\\x1b[?62c", 0);
    EXPECT_EQ(both.Answers().rgbColours, false);
    EXPECT_EQ(both.Answers().cursorShape, 3);
}

TEST(StartupQuery, TheTerminalIsGivenBackWithTheShapeAndPaletteItHad) {
    // The first call has a reported shape and leaves the palette alone; the second has no known
    // shape, so it falls back to 0, the terminal's default, and resets the palette. ESC ] R
    // belongs to the Linux console; elsewhere ESC ] opens a string that would be left without an
    // end.
    const std::string reported = RestoreBytes(2, false);
    const std::string unknown = RestoreBytes(-1, true);
    EXPECT_NE(reported.find("\x1b[2 q"), std::string::npos);
    EXPECT_EQ(reported.find("\x1b]R"), std::string::npos);
    EXPECT_NE(unknown.find("\x1b[0 q"), std::string::npos);
    EXPECT_NE(unknown.find("\x1b]R"), std::string::npos);
    for (const std::string& bytes : {reported, unknown}) {
        // The bytes start with CAN, which breaks off a sequence that may have been cut in the
        // middle; without it the following reset could be read as part of that sequence.
        EXPECT_EQ(bytes.find("\x18\x1b[0m"), 0u);
        EXPECT_NE(bytes.find("\x1b[?25h"), std::string::npos);
        // Leaving the alternate screen is the last thing written, eight bytes at the very end,
        // after the other settings have been put back.
        EXPECT_EQ(bytes.rfind("\x1b[?1049l"), bytes.size() - 8);
    }
}

}  // namespace
}  // namespace corvo::terminal
