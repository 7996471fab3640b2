// ReadAnswer's count, echo and Backspace tests; the answer file's buffering; the blanking.
#include "app/answer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/lifecycle.h"
#include "scenario.h"

namespace corvo {
namespace {

using testing::Key;
using testing::RowText;

// Every answer-file call in these tests passes this location; no assertion here looks at it.
constexpr CodeLocation kTestSite{0x00AB, 0x0001};

class AnswerTest : public testing::ProgramTest {
  protected:
    // Types the keys into one ReadAnswer at column 13 of row 15 and returns the answer record.
    std::string Answer(const std::string& keys) {
        // With the check off, Ctrl-Break arrives as key code 3 instead of ending the program,
        // which the Ctrl-Break row below relies on.
        SetCtrlBreakCheck(false);
        CreateAnswerFile(kTestSite);
        MoveCursor(13, 15);
        testhost::TypeKeys(keys);
        ReadAnswer();
        // The close must come before the read: a short answer sits in the buffer until then, and
        // the file would lack it.
        CloseAnswerFile(kTestSite);
        return ReadFile(kAnswerFileName);
    }
};

// Each row compares three results that can differ. For "ab\bc\r" the record keeps a, b, the erase
// sequence "\b \b", c, the Enter itself and then "\r\n", while the screen shows just "ac". At the
// limit of 62 keys the "\r\n" goes to the record alone: the cursor stays at 13 + 62 = 75, whereas
// a typed Enter takes it to column 1. A Backspace as the first key makes room for 63 more keys, so
// that row ends at column 76; a second one is recorded as a bare "\b" and leaves room for 62.
TEST_F(AnswerTest, RecordsEchoesAndErasesByTheBackspaceRules) {
    struct Case {
        const char* name;
        std::string keys;
        std::string record;
        // The window starts one column left of the answer, so a Backspace that strays past the
        // start would show up here.
        std::string screen;  // columns 12 to 16 of row 15 afterwards
        uint8_t column;      // where the cursor is afterwards
    };
    const std::string x70(70, 'x');
    // Strings holding a zero byte are joined from pieces, because a plain literal converted to
    // std::string would stop at that byte. In the extended-key row 0 and 72 ('H') each take a cell
    // and a place in the count, leaving 60 for the letters.
    const Case cases[] = {
        {"type, erase, type, Enter", "ab\bc\r", "ab\b \bc\r\r\n", " ac  ", 1},
        {"Enter alone", "\r", "\r\r\n", "     ", 1},
        {"62 keys end the answer", std::string(62, 'q') + "z", std::string(62, 'q') + "\r\n",
         " qqqq", 75},
        {"Backspace first", "\b" + std::string(63, 'w') + "z",
         "\b \b" + std::string(63, 'w') + "\r\n", " wwww", 76},
        {"two Backspaces first", "\b\b" + std::string(62, 'v') + "z",
         "\b \b\b" + std::string(62, 'v') + "\r\n", " vvvv", 75},
        {"Backspace, x, Backspace", "\bx\by\r", "\b \bx\b \by\r\r\n", "  y  ", 1},
        {"an extended key counts twice", Key(0, 72) + std::string(60, 'e') + "z",
         Key(0, 72) + std::string(60, 'e') + "\r\n", std::string(" ") + '\0' + "Hee", 75},
        {"Ctrl-Break is a key", Key(3) + "\r", Key(3) + "\r\r\n", std::string(" ") + '\x03' + "   ",
         1},
    };
    for (const auto& c : cases) {
        testsupport::ResetProgram();
        EXPECT_EQ(Answer(c.keys), c.record) << c.name;
        EXPECT_EQ(RowText(ConsoleModel(), 15, 12, 16), c.screen) << c.name;
        EXPECT_EQ(CursorColumn(), c.column) << c.name;
        // The key after the limit belongs to the next answer: it is still waiting.
        if (c.keys.back() == 'z') {
            // Rows that reach the limit end in 'z' and the others in '\r', so this read happens
            // only where a key is left over.
            EXPECT_EQ(ReadKeyCode(), 'z') << c.name;
        }
    }
}

TEST_F(AnswerTest, BackspaceFirstLeavesTheCursorAndBlanksTwoColumns) {
    // Cells are pairs of character and attribute bytes, 160 to a row, so column 12 of row 15 is
    // byte 14 * 160 + 11 * 2 = 2262. The marker proves that the blank left of the answer was
    // really written.
    ConsoleModel().cells[(15 - 1) * 160 + (12 - 1) * 2] = '#';
    CreateAnswerFile(kTestSite);
    MoveCursor(13, 15);
    testhost::TypeKeys("\b");
    // The callback runs once ReadAnswer wants a key and none is left, which lets the test look at
    // the state in mid-answer. It has to type the Enter itself so that ReadAnswer can return, and
    // the checks come first because Enter moves the cursor to column 1.
    testhost::OnKeysExhausted([] {
        EXPECT_EQ(CursorColumn(), 13);
        EXPECT_EQ(RowText(ConsoleModel(), 15, 12, 13), "  ");
        testhost::TypeKeys("\r");
    });
    ReadAnswer();
}

TEST_F(AnswerTest, OnlyWholeBuffersReachTheFileBeforeTheClose) {
    CreateAnswerFile(kTestSite);
    EXPECT_EQ(ReadFile(kAnswerFileName), "");
    AppendAnswerText(std::string(127, 'a'), kTestSite);
    EXPECT_EQ(ReadFile(kAnswerFileName).size(), 0u);
    // The 128th byte fills the buffer and is written out at once, without waiting for a 129th.
    AppendAnswerByte('b', kTestSite);
    EXPECT_EQ(ReadFile(kAnswerFileName), std::string(127, 'a') + "b");
    AppendAnswerLineEnd(kTestSite);
    // The two bytes of the line end start a new buffer, so the file stays at 128 bytes until the
    // close brings it to 130.
    EXPECT_EQ(ReadFile(kAnswerFileName).size(), 128u);
    CloseAnswerFile(kTestSite);
    EXPECT_EQ(ReadFile(kAnswerFileName), std::string(127, 'a') + "b\r\n");
}

TEST_F(AnswerTest, EscWritesOutEverythingRecordedAndTheFileStaysOpen) {
    CreateAnswerFile(kTestSite);
    AppendAnswerText("Age - ", kTestSite);
    MoveCursor(13, 15);
    testhost::TypeKeys("4" + Key(27));
    // Only 8 bytes are recorded by now, far below the 128 that fill a buffer, so their presence in
    // the file is due to Esc.
    testhost::OnKeysExhausted([this] {
        // At the key after Esc: every byte so far, the Esc included, is in the file.
        EXPECT_EQ(ReadFile(kAnswerFileName), "Age - 4\x1b");
        testhost::TypeKeys("2\r");
    });
    ReadAnswer();
    EXPECT_TRUE(AnswerFileOpen());
    AppendAnswerText("next", kTestSite);
    CloseAnswerFile(kTestSite);
    // The literal is split after \x1b because a hex escape takes in every hex digit that follows,
    // and the 2 would become part of it.
    EXPECT_EQ(ReadFile(kAnswerFileName),
              "Age - 4\x1b"
              "2\r\r\nnext");
    // Esc neither erases nor ends the answer: it takes a cell of its own between the 4 and the 2.
    EXPECT_EQ(RowText(ConsoleModel(), 15, 13, 15),
              "4\x1b"
              "2");
}

// An earlier application is never lost: a file with content under the name moves to the next
// numbered backup name, as GNU's numbered backups pick it, and a note says so at the end.
TEST_F(AnswerTest, CreateKeepsAnEarlierApplicationAside) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // name and content, before
        std::string keptAs;                                      // empty: nothing moved
        bool readOnly = false;  // the earlier vododara.app has mode 0444
    };
    // In the last row the numbers found are 1 and 3, so the next is 4 and the gap at 2 is not
    // filled. A leading zero, a letter, a missing final tilde or another base name keeps a file
    // out of the search.
    const Case cases[] = {
        {"no file", {}, ""},
        {"an empty file is used as it is", {{"vododara.app", ""}}, ""},
        {"the first backup", {{"vododara.app", "an older application"}}, "vododara.app.~1~"},
        {"a file the user may not write",
         {{"vododara.app", "an older application"}},
         "vododara.app.~1~",
         true},
        {"one above the highest number",
         {{"vododara.app", "an older application"},
          {"vododara.app.~1~", "first"},
          {"vododara.app.~3~", "third"},
          {"vododara.app.~02~", "no number"},
          {"vododara.app.~x~", "no number"},
          {"vododara.app.~5", "no number"},
          {"other.app.~9~", "another name"}},
         "vododara.app.~4~"},
    };
    for (const Case& c : cases) {
        // Two rows in succession expect ~1~, so a backup left by the row before would push the
        // number up.
        StartAfresh();
        for (const auto& [name, content] : c.files) {
            FILE* f = std::fopen(name.c_str(), "wb");
            ASSERT_NE(f, nullptr) << c.name;
            std::fputs(content.c_str(), f);
            std::fclose(f);
        }
        if (c.readOnly) {
            // The mode changes only after the content is written, since opening a 0444 file for
            // writing could fail.
            ASSERT_EQ(::chmod(kAnswerFileName, 0444), 0) << c.name;
        }
        CreateAnswerFile(kTestSite);
        AppendAnswerText("new", kTestSite);
        CloseAnswerFile(kTestSite);
        EXPECT_EQ(ReadFile(kAnswerFileName), "new") << c.name;
        for (const auto& [name, content] : c.files) {
            if (name != kAnswerFileName) {
                EXPECT_EQ(ReadFile(name), content) << c.name;
            }
        }
        const auto notes = lifecycle::EndNotes();
        if (c.keptAs.empty()) {
            EXPECT_TRUE(notes.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(ReadFile(c.keptAs), "an older application") << c.name;
        // This has to be an ASSERT, because the next line indexes the first note.
        ASSERT_EQ(notes.size(), 1u) << c.name;
        EXPECT_EQ(notes[0], "the earlier vododara.app was kept as " + c.keptAs) << c.name;
    }
}

TEST_F(AnswerTest, TheEndHookWritesWhatIsStillBuffered) {
    CreateAnswerFile(kTestSite);
    AppendAnswerText("User Handle - raven", kTestSite);
    // There is no close here: the 19 bytes are still buffered, and the end hook alone must bring
    // them to the file.
    lifecycle::RunEndHooks();
    EXPECT_EQ(ReadFile(kAnswerFileName), "User Handle - raven");
}

TEST_F(AnswerTest, BlankingClearsRowByRowAndLeavesColumn74) {
    for (int row = 1; row <= 25; ++row) {
        MoveCursor(1, static_cast<uint8_t>(row));
        // Row 25 gets 79 characters because an 80th would scroll the screen and shift all the
        // rows; its last cell therefore stays blank in the expectation below.
        WriteText(std::string(80, '#').substr(0, row == 25 ? 79 : 80));
    }
    const uint64_t start = testhost::NowNs();
    BlankPromptArea();
    // Five rows, 6 to 10, take 250 ms, or 50 ms a row. The second check counts from the same start
    // and adds six rows, 300 ms, to reach 550.
    EXPECT_EQ(testhost::NowNs() - start, 250 * testing::kMs);
    EXPECT_EQ(CursorColumn(), 76);
    EXPECT_EQ(CursorRow(), 10);
    BlankAnswerArea();
    EXPECT_EQ(testhost::NowNs() - start, 550 * testing::kMs);
    EXPECT_EQ(CursorColumn(), 74);
    EXPECT_EQ(CursorRow(), 20);
    for (int row = 1; row <= 25; ++row) {
        std::string expected(80, '#');
        // String offsets start at 0, so 12 is column 13. The 63 blanks end at column 75 and the 61
        // of the lower area at column 73, each one short of the column where the cursor was left.
        if (row >= 6 && row <= 10) expected.replace(12, 63, 63, ' ');
        if (row >= 15 && row <= 20) expected.replace(12, 61, 61, ' ');
        if (row == 25) expected[79] = ' ';
        EXPECT_EQ(RowText(ConsoleModel(), row), expected) << "row " << row;
    }
}

}  // namespace
}  // namespace corvo
