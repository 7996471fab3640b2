// The reader against the program: whole questionnaires on the test console with key scripts that
// exercise every Backspace case, the 62-keystroke end, extended, control and non-ASCII keys, each
// answer's rows as the screen showed them compared with what the reader gives for the file; and
// the reader's verdict on files that are cut short or are no answer files.
#include "reader/application.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "app/questionnaire.h"
#include "hosts/text/cp437.h"
#include "platform/host.h"
#include "platform/key_codes.h"
#include "reader/output.h"
#include "scenario.h"
#include "screen/fader.h"
#include "tests/reader/json_reads_back.h"

namespace corvo {
namespace {

using reader::AnswerEnd;
using reader::Application;
using reader::Outcome;
using testing::Key;

// The answers typed, each the keys of one ReadAnswer. Some are written with the reader's text
// beside them, as a check of the screen's translation below.
struct Script {
    std::string keys;
    const char* text = nullptr;  // what the reader must give, when given
};

const std::string kUp = Key(0, 72), kF1 = Key(0, 59), kAltX = Key(0, 45);

const std::vector<Script> kScripts = {
    {"ab\bc\r", "ac"},
    {"\r", ""},
    {std::string(62, 'q'), nullptr},         // ends by itself at 62
    {"\b" + std::string(63, 'w'), nullptr},  // count -1 after the first Backspace
    {"\b\bv\r", "v"},                        // count back at 0
    {"\bx\by\r", " y"},                      // the x erased, the cursor stayed
    {kUp + "k" + kF1 + kAltX + "\r", "<Up>k<F1><Alt-X>"},
    {"a" + kUp + "\b\r", "a^@"},  // the H erased, the 0's glyph left
    {Key(3) + Key(27) + Key(9) + Key(1) + "\r", "^C<Esc><Tab>^A"},
    {"\x81\xe1\xb0 caf\x82\r", "üß░ café"},
    {Key(7) + Key(7) + "\bZ\r", nullptr},  // the bell moved nothing: Z left of 13
    {"top" + Key(10) + "down\r", "top\n   down"},
    {std::string(61, 'e') + Key(0), nullptr},  // the 0 is the 62nd keystroke...
    {"H!\r", "H!"},                            // ...and its scan code a key of the next
    {"\b\b\b\b\r", ""},
    {"abc\b\b" + std::string(61, 'x'), nullptr},  // the limit reached after erasing
    {"ab\b\b\bc\r", "c"},                         // a Backspace on the emptied answer
    {"\x82\t\b\x1b\b!\r", "é!"},                  // a Tab and an Esc erased
    {"a  \b\r", "a"},                             // the blank left at the end is not shown
};

// A cell of the screen in the reader's notation, for the keys the scripts use.
std::string CellText(uint8_t glyph, uint8_t next, bool& skipNext) {
    static const std::map<uint8_t, std::string> kExtended = {
        {72, "<Up>"}, {59, "<F1>"}, {45, "<Alt-X>"}};
    static const std::map<uint8_t, std::string> kControl = {
        {0, "^@"}, {1, "^A"}, {3, "^C"}, {9, "<Tab>"}, {27, "<Esc>"}};
    if (glyph == 0 && kExtended.count(next)) {
        skipNext = true;
        return kExtended.at(next);
    }
    if (kControl.count(glyph)) return kControl.at(glyph);
    return std::string(cp437::kUtf8Glyphs[glyph].View());
}

// The answer's rows as the screen shows them: the cells the answer changed (the artwork it did not
// touch shown blank), from the answer's own row down to its last shown one.
std::string ScreenText(const DisplayModel& before, const DisplayModel& after, int row) {
    auto cell = [](const DisplayModel& d, int column, int r) {
        return d.cells[(r - 1) * 160 + (column - 1) * 2];
    };
    std::vector<std::string> rows;
    for (int r = row; r <= kRows; ++r) {
        std::string text;
        std::vector<uint8_t> shown;
        for (int column = 1; column <= kColumns; ++column) {
            const bool changed = cell(before, column, r) != cell(after, column, r);
            shown.push_back(changed ? cell(after, column, r) : ' ');
        }
        int first = 12;
        for (int column = 0; column < 12; ++column) {
            if (shown[column] != ' ') {
                first = column;
                break;
            }
        }
        int last = kColumns - 1;
        while (last >= 0 && shown[last] == ' ') --last;
        bool skip = false;
        for (int column = first; column <= last; ++column) {
            if (skip) {
                skip = false;
                continue;
            }
            text += CellText(shown[column], column + 1 < kColumns ? shown[column + 1] : 0, skip);
        }
        rows.push_back(text);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::string joined;
    for (std::size_t i = 0; i < rows.size(); ++i) joined += (i ? "\n" : "") + rows[i];
    return joined;
}

class RoundTripTest : public testing::ProgramTest {};

TEST_F(RoundTripTest, TheReaderGivesEachAnswerAsTheScreenShowedIt) {
    for (const Role role : kAllRoles) {
        StartAfresh();
        // Each role answers the scripts from a different start, so every script meets other rows.
        std::vector<const Script*> scripts;
        for (std::size_t i = 0; i < kScripts.size(); ++i) {
            scripts.push_back(&kScripts[(i + 4 * RoleIndex(role)) % kScripts.size()]);
        }
        // The screen as each answer began and as the first moment after its last keystroke.
        std::array<DisplayModel, kAnswersPerScript> before{}, after{};
        std::size_t typed = 0, captured = 0;
        testhost::OnKeysExhausted([&] {
            if (typed == kAnswersPerScript) return;
            before[typed] = ConsoleModel();
            testhost::TypeKeys(scripts[typed++]->keys);
        });
        testhost::OnPresent([&](const DisplayModel& display, uint64_t) {
            if (captured < typed && !host::KeyWaiting()) after[captured++] = display;
        });
        SetCtrlBreakCheck(false);
        SaveDisplayState();
        static Role runRole = kArtist;
        runRole = role;
        testhost::RunToEnd([] { RunQuestionnaire(runRole); });
        ASSERT_EQ(captured, static_cast<std::size_t>(kAnswersPerScript)) << "role " << role;

        const std::string file = ReadFile(kAnswerFileName);
        Application application;
        reader::ReadApplication(
            std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()), application);
        ASSERT_EQ(application.outcome, Outcome::kComplete) << application.problem;
        EXPECT_EQ(application.role, role);
        ASSERT_EQ(application.answerCount, kAnswersPerScript);
        const RoleScript& script = ScriptOf(role);
        for (int i = 0; i < kAnswersPerScript; ++i) {
            const auto& answer = application.answers[static_cast<std::size_t>(i)];
            const std::string text(application.TextOf(answer));
            const int row = script.answers[static_cast<std::size_t>(i)].row;
            const std::string& keys = scripts[static_cast<std::size_t>(i)]->keys;
            EXPECT_EQ(text, ScreenText(before[i], after[i], row))
                << "role " << role << ", answer " << i + 1 << ", row " << row;
            if (const char* expected = scripts[static_cast<std::size_t>(i)]->text) {
                EXPECT_EQ(text, expected) << "role " << role << ", answer " << i + 1;
            }
            const auto recorded = application.KeysOf(answer);
            EXPECT_EQ(std::string(recorded.begin(), recorded.end()), keys)
                << "role " << role << ", answer " << i + 1;
            EXPECT_EQ(answer.end, keys.back() == '\r' ? AnswerEnd::kEnter : AnswerEnd::kLimit)
                << "role " << role << ", answer " << i + 1;
        }
    }
}

// An Enter-only Writer's file (the program's own, pinned byte for byte elsewhere) and files made
// from it by cutting and changing bytes.
std::string WriterFile(const std::string& firstAnswer = "\r") {
    std::string file = "Corvo Writer Application\r\nUser Handle - " + firstAnswer + "\r\n";
    const char* labels[] = {"",
                            "Age - ",
                            "City/State - ",
                            "Voice # - \r\n",
                            "Modeming - ",
                            "Writeing for - ",
                            "Writes - ",
                            "Affils - ",
                            "Self Rating - ",
                            "Comments - \r\n",
                            "",
                            "",
                            "",
                            ""};
    for (const char* label : labels) file += std::string(label) + "\r\r\n";
    return file;
}

TEST(ReaderVerdictTest, NamesWhatIsWrongAndKeepsTheCompleteAnswers) {
    const std::string whole = WriterFile();
    ASSERT_EQ(whole.size(), 187u);
    struct Case {
        const char* name;
        std::string bytes;
        Outcome outcome;
        int answers;          // answers read, the unfinished one included
        const char* problem;  // a part of the problem's text
    };
    const Case cases[] = {
        {"whole", whole, Outcome::kComplete, 15, ""},
        {"empty", "", Outcome::kNotAnswerFile, 0, "empty"},
        {"an unknown title", "Corvo Juggler Application\r\n", Outcome::kNotAnswerFile, 0,
         "no role's title"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), Outcome::kNotAnswerFile, 0,
         "no role's title"},
        {"cut in the title", "Corvo Wri", Outcome::kCutShort, 0, "in its title line"},
        {"cut in a label", whole.substr(0, 30), Outcome::kCutShort, 0, "before answer 1"},
        {"cut in an answer", WriterFile("rav").substr(0, 43), Outcome::kCutShort, 1,
         "in answer 1 (\"User Handle - \")"},
        {"cut after a Backspace", WriterFile("ra\b \b").substr(0, 44), Outcome::kCutShort, 1,
         "in answer 1"},
        {"a Backspace without its erase", WriterFile("ra\bx"), Outcome::kNotAnswerFile, 0,
         "Backspace at byte 42"},
        {"a label changed", std::string(whole).replace(whole.find("Age"), 1, "O"),
         Outcome::kNotAnswerFile, 0, "byte 46 does not begin the label of answer 3 (\"Age - \")"},
        {"no line end", "Corvo Coder Application\r\nUser Handle - \rX", Outcome::kNotAnswerFile, 0,
         "no line end after answer 1"},
        {"cut in a line end", whole.substr(0, 186), Outcome::kCutShort, 15,
         "line end of answer 15"},
        {"bytes after the last answer", whole + "more", Outcome::kNotAnswerFile, 15,
         "4 bytes follow the last answer"},
    };
    Application application;
    for (const auto& c : cases) {
        reader::ReadApplication(
            std::span(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
            application);
        EXPECT_EQ(application.outcome, c.outcome) << c.name;
        if (c.outcome != Outcome::kNotAnswerFile) {
            EXPECT_EQ(application.answerCount, c.answers) << c.name;
        }
        EXPECT_NE(application.problem.find(c.problem), std::string::npos)
            << c.name << ": " << application.problem;
    }
}

TEST(ReaderVerdictTest, ACutShortAnswerKeepsWhatWasTyped) {
    const std::string file = WriterFile("raven").substr(0, 44);
    Application application;
    reader::ReadApplication(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()),
                            application);
    ASSERT_EQ(application.answerCount, 1);
    EXPECT_EQ(application.TextOf(application.answers[0]), "rave");
    EXPECT_EQ(application.answers[0].end, AnswerEnd::kCutShort);
}

// Every byte that JSON must escape, in an answer and in the file's name: the quote, the backslash
// and every control byte (Backspace with the erase the program records after it). The line must
// parse as JSON and read back to the answers and to the name, whole: two names that differ only
// in a control byte or in a byte that is no UTF-8 read back apart.
TEST(ReaderJsonTest, EscapesReadBackAsTheyWereTyped) {
    std::string typed = "a\\b\"c\\n";
    for (int key = 1; key < 32; ++key) {
        if (key != keycodes::kEnter) typed += static_cast<char>(key);
        if (key == keycodes::kBackspace) typed += " \b";
    }
    typed += "\x7f\\";
    const std::string file = WriterFile(typed + "\r");
    Application application;
    reader::ReadApplication(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()),
                            application);
    ASSERT_EQ(application.outcome, Outcome::kComplete) << application.problem;
    const std::string text(application.TextOf(application.answers[0]));
    ASSERT_NE(text.find("a\\b\"c\\n"), std::string::npos) << text;
    for (const std::string_view name :
         {"inbox/raven.app", "in\\box\"\t\x1b.app", "in\x01box.app", "in\x02box.app",
          "caf\xc3\xa9.app", "caf\xe9.app", "caf\xea.app"}) {
        std::string line;
        reader::AppendJson(name, application, line);
        EXPECT_EQ(reader::JsonMismatch(name, application, line), "") << line;
    }
}

}  // namespace
}  // namespace corvo
