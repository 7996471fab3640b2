// Whole interviews on the test console, from the menu's Enter to the end of the exit sequence,
// compared byte for byte with the answer file each role must leave.
#include "app/questionnaire.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/program.h"
#include "closing_contacts.h"
#include "scenario.h"
#include "screen/images.h"

namespace corvo {
namespace {

using testing::Key;
using testing::RowText;

const std::string kEnterAnswer = "\r\r\n";

// The closing message's contact lines as this build's settings make them.
const std::string kBoardLine =
    std::string(contacts::kBoardName) + " at " + std::string(contacts::kBoardNumber);
const std::string kFourthLine = std::string(contacts::kFirstEmail) + " or " +
                                std::string(contacts::kSecondEmail) + " via internet email";

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class QuestionnaireTest : public testing::ProgramTest {
  protected:
    // Runs one role's questionnaire with the keys typed ahead; returns the exit code.
    int Interview(Role role, const std::string& keys) {
        SetCtrlBreakCheck(false);
        SaveDisplayState();
        testhost::TypeKeys(keys);
        role_ = role;
        return testhost::RunToEnd([] {
            RunQuestionnaire(role_);
            ExitSequence();
        });
    }
    static inline Role role_ = kArtist;
};

TEST_F(QuestionnaireTest, EveryRoleAnsweredWithEnterAloneLeavesItsFile) {
    const std::string writer = "Corvo Writer Application\r\nUser Handle - " + kEnterAnswer +
                               kEnterAnswer + "Age - " + kEnterAnswer + "City/State - " +
                               kEnterAnswer + "Voice # - \r\n" + kEnterAnswer + "Modeming - " +
                               kEnterAnswer + "Writeing for - " + kEnterAnswer + "Writes - " +
                               kEnterAnswer + "Affils - " + kEnterAnswer + "Self Rating - " +
                               kEnterAnswer + "Comments - \r\n" + Repeat(kEnterAnswer, 5);
    const std::string artist = "Corvo Artist Application\r\nUser Handle - " + kEnterAnswer +
                               kEnterAnswer + "Age - \r\n" + kEnterAnswer + "City/State - " +
                               kEnterAnswer + "Voice # - " + kEnterAnswer + "Modeming - " +
                               kEnterAnswer + "Drawing for - " + kEnterAnswer + "Draws - " +
                               kEnterAnswer + "Affils - " + kEnterAnswer + "Self Rating - " +
                               kEnterAnswer + "Comments - \r\n" + Repeat(kEnterAnswer, 5);
    const std::string coder = "Corvo Coder Application\r\nUser Handle - " + kEnterAnswer +
                              kEnterAnswer + "Age - " + kEnterAnswer + "City/State - " +
                              kEnterAnswer + "Voice # - " + kEnterAnswer + "Modeming - " +
                              kEnterAnswer + "Programing for - " + kEnterAnswer + "Languages - " +
                              kEnterAnswer + "Affils - " + kEnterAnswer + "Self Rating - " +
                              kEnterAnswer + "Comments - " + Repeat(kEnterAnswer, 5);
    const std::string musician =
        "Corvo Musician Application\r\nUser Handle - " + kEnterAnswer + kEnterAnswer + "Age - " +
        kEnterAnswer + "City/State - " + kEnterAnswer + "Voice # - \r\n" + kEnterAnswer +
        "Modeming - " + kEnterAnswer + "Makeing Music for - " + kEnterAnswer + "Mods are - " +
        kEnterAnswer + "Affils - " + kEnterAnswer + "Self Rating - " + kEnterAnswer +
        "Comments - \r\n" + Repeat(kEnterAnswer, 5);
    struct Case {
        Role role;
        const std::string& file;
        std::size_t bytes;
    };
    const Case cases[] = {{kArtist, artist, 185},
                          {kWriter, writer, 187},
                          {kCoder, coder, 187},
                          {kMusician, musician, 196}};
    for (const auto& c : cases) {
        StartAfresh();
        EXPECT_EQ(Interview(c.role, Repeat("\r", 15)), 0) << "role " << c.role;
        EXPECT_EQ(ReadFile(kAnswerFileName), c.file) << "role " << c.role;
        EXPECT_EQ(ReadFile(kAnswerFileName).size(), c.bytes) << "role " << c.role;
        EXPECT_FALSE(KeyWaiting()) << "15 answers take exactly 15 Enters";
    }
}

TEST_F(QuestionnaireTest, AnInterviewWithEveryKindOfKeystroke) {
    const std::string sixtyTwo(62, 'n');
    const std::string keys =
        "ab\bc\r"                // handle: erase inside the answer
        "\bJo\r"                 // name: Backspace first
        "\b\b42\r"               // age: two Backspaces first
        "\bx\by\r"               // city: Backspace, x, Backspace
        + Key(0, 72) + "555\r"   // voice: an extended key
        + sixtyTwo               // modeming: ends at the limit
        + "7" + Key(27) + "!\r"  // years: Esc inside an answer
        + Repeat("\r", 8);
    ASSERT_EQ(Interview(kMusician, keys), 0);
    const std::string expected =
        "Corvo Musician Application\r\nUser Handle - ab\b \bc" + kEnterAnswer + "\b \bJo" +
        kEnterAnswer + "Age - \b \b\b42" + kEnterAnswer + "City/State - \b \bx\b \by" +
        kEnterAnswer + "Voice # - \r\n" + Key(0, 72) + "555" + kEnterAnswer + "Modeming - " +
        sixtyTwo + "\r\n" + "Makeing Music for - 7\x1b!" + kEnterAnswer + "Mods are - " +
        kEnterAnswer + "Affils - " + kEnterAnswer + "Self Rating - " + kEnterAnswer +
        "Comments - \r\n" + Repeat(kEnterAnswer, 5);
    EXPECT_EQ(ReadFile(kAnswerFileName), expected);
}

TEST_F(QuestionnaireTest, TheArtistsAnswersAreBlankedBeforeQuestionA) {
    // What rows 15 to 20 show when the first character of question A appears on row 9.
    auto answersWhileQuestionA = [this](Role role) {
        std::vector<std::string> rows;
        testhost::OnPresent([&rows](const DisplayModel& d, uint64_t) {
            if (rows.empty() && RowText(d, 9, 13, 20) == "How many") {
                for (int row = 15; row <= 20; ++row) rows.push_back(RowText(d, row, 13, 20));
            }
        });
        Interview(role, "one\rtwo\rthree\rfour\rfive\rsix\r" + Repeat("\r", 9));
        return rows;
    };
    const auto artist = answersWhileQuestionA(kArtist);
    ASSERT_EQ(artist.size(), 6u);
    for (const auto& row : artist) EXPECT_EQ(row, "        ");

    for (const Role role : {kWriter, kCoder, kMusician}) {
        StartAfresh();
        const auto rows = answersWhileQuestionA(role);
        ASSERT_EQ(rows.size(), 6u) << "role " << role;
        EXPECT_EQ(rows[0], "one     ") << "role " << role;
        EXPECT_EQ(rows[5], "six     ") << "role " << role;
    }
}

TEST_F(QuestionnaireTest, TheClosingMessageAndTheCloseAfterItsPause) {
    // The file's size on disk at every present once the closing message is fully typed.
    uint64_t closingShownAt = 0;
    std::vector<std::pair<uint64_t, std::size_t>> sizeAt;
    testhost::OnPresent([&](const DisplayModel& d, uint64_t now) {
        if (closingShownAt == 0 &&
            RowText(d, 9, 13, 12 + static_cast<int>(kFourthLine.size())) == kFourthLine)
            closingShownAt = now;
        if (closingShownAt != 0) sizeAt.push_back({now, ReadFile(kAnswerFileName).size()});
    });
    ASSERT_EQ(Interview(kCoder, Repeat("\r", 15)), 0);
    ASSERT_NE(closingShownAt, 0u);
    ASSERT_FALSE(sizeAt.empty());
    // While the message stands, only the first whole buffer is in the file; the rest comes with
    // the close, at least 2 s later.
    EXPECT_EQ(sizeAt.front().second, 128u);
    const auto closed = std::find_if(sizeAt.begin(), sizeAt.end(),
                                     [](const auto& entry) { return entry.second == 187u; });
    ASSERT_NE(closed, sizeAt.end());
    EXPECT_GE(closed->first - closingShownAt, 2000 * testing::kMs);
    EXPECT_EQ(RowText(testhost::FinalDisplay(), 1), RowText(StartDisplay(), 1));
    // The cursor was shown through the questionnaire and is an underline at the end.
    EXPECT_EQ(testhost::FinalDisplay().cursorStart, 6);
}

TEST_F(QuestionnaireTest, TheClosingLinesNameTheBoardPerRoleInsideTheFrame) {
    const std::pair<Role, std::string> cases[] = {
        {kArtist, kBoardLine + "..Or send it to:"},
        {kWriter, kBoardLine + ".. Or send it to:"},
        {kCoder, kBoardLine + ".. Or email it to:"},
        {kMusician, kBoardLine + ".."},
    };
    for (const auto& [role, line] : cases) {
        StartAfresh();
        std::string second;
        std::string third;
        std::string fourth;
        std::string frame;
        testhost::OnPresent([&](const DisplayModel& d, uint64_t) {
            if (RowText(d, 8, 13, 12 + static_cast<int>(kBoardLine.size())) != kBoardLine) return;
            second = RowText(d, 7, 13, 61);
            third = RowText(d, 8, 13, 75);
            fourth = RowText(d, 9, 13, 75);
            frame = RowText(d, 6, 76, 80) + RowText(d, 7, 76, 80) + RowText(d, 8, 76, 80) +
                    RowText(d, 9, 76, 80);
        });
        ASSERT_EQ(Interview(role, Repeat("\r", 15)), 0);
        // The file to rename is named as it is on disk.
        EXPECT_EQ(second, "vododara.app to yourhandle.app, and upload it to:") << "role " << role;
        EXPECT_EQ(third, line + std::string(63 - line.size(), ' ')) << "role " << role;
        EXPECT_EQ(fourth, kFourthLine + std::string(63 - kFourthLine.size(), ' '))
            << "role " << role;
        // The frame right of the prompt area stands as the screen image draws it.
        std::string imageFrame;
        for (int row = 6; row <= 9; ++row) {
            for (int column = 76; column <= 80; ++column) {
                imageFrame +=
                    static_cast<char>(kQuestionnaireScreen[(row - 1) * 160 + (column - 1) * 2]);
            }
        }
        EXPECT_EQ(frame, imageFrame) << "role " << role;
    }
}

}  // namespace
}  // namespace corvo
