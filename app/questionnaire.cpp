// The questionnaire: RunQuestionnaire runs the script's steps (app/script.h) for the chosen role
// on the console and the answer file.
#include "app/questionnaire.h"

#include <array>
#include <initializer_list>
#include <string_view>

#include "app/answer.h"
#include "app/script.h"
#include "closing_contacts.h"
#include "screen/console.h"
#include "screen/effects.h"
#include "screen/fader.h"
#include "screen/images.h"
#include "screen/layout.h"

namespace corvo {
namespace {

using namespace script;

// The parts one after another as one short text, cut at its 255 characters.
constexpr ShortText Joined(std::initializer_list<std::string_view> parts) {
    ShortText text{};
    for (const std::string_view part : parts) {
        for (const char c : part) {
            if (text.length < kShortTextMax) text.chars[text.length++] = c;
        }
    }
    return text;
}

// The contact texts of the closing message, from the build's settings: the board's name and
// number before the role's ending of the third line, and the fourth line.
constexpr ShortText kBoardLineText = Joined({contacts::kBoardName, " at ", contacts::kBoardNumber});
constexpr ShortText kContactLineText =
    Joined({contacts::kFirstEmail, " or ", contacts::kSecondEmail, " via internet email|"});
constexpr std::string_view kBoardLine = kBoardLineText.View();
constexpr std::string_view kContactLine = kContactLineText.View();

// Both contact lines fit a row of the prompt area; the configure step, which checks the
// settings against the same room, says which one to shorten before this is reached.
static_assert(contacts::kClosingRowChars == kPromptArea.blanks);
constexpr bool ContactLinesFit() {
    for (const RoleEntries& role : kRoles) {
        const std::size_t third = kBoardLine.size() + role.thirdLineEnd.size() - 1;  // without "|"
        if (third > contacts::kClosingRowChars) return false;
    }
    return kContactLine.size() - 1 <= contacts::kClosingRowChars;
}
static_assert(ContactLinesFit());

// Each step's answer-file calls report their own place: the script's segment, the step's
// index and the call within it.
CodeLocation At(std::size_t stepIndex, uint16_t call) {
    return {0x0002, static_cast<uint16_t>(stepIndex * 0x10 + call)};
}

void RunStep(std::size_t index, const Step& step, const RoleEntries& role) {
    switch (step.op) {
        case Op::kCreateFile:
            CreateAnswerFile(At(index, 0));
            break;
        case Op::kFadeOut:
            FadeOut();
            break;
        case Op::kClearScreen:
            ClearScreen();
            break;
        case Op::kShowScreen:
            ShowScreenImage(kQuestionnaireScreen);
            break;
        case Op::kFadeIn:
            FadeIn();
            break;
        case Op::kForegroundGrey:
            SetForeground(7);
            break;
        case Op::kShowCursor:
            SetCursorVisible(1);
            break;
        case Op::kType:
            MoveCursor(kTextColumn, step.row);
            if (step.contact == Contact::kBoardLine) {
                TypeOut(Joined({kBoardLine, role.thirdLineEnd}));
            } else if (step.contact == Contact::kContactLine) {
                TypeOut(kContactLineText);
            } else {
                TypeOut(MakeShortText(TextOf(step, role)));
            }
            break;
        case Op::kAnswer:
            MoveCursor(kTextColumn, step.row);
            if (step.withTitle) {
                AppendAnswerText(role.title, At(index, 1));
                AppendAnswerLineEnd(At(index, 2));
            }
            AppendAnswerText(TextOf(step, role), At(index, 3));
            if (WantsLineEnd(step.lineEnd, role)) AppendAnswerLineEnd(At(index, 4));
            ReadAnswer();
            break;
        case Op::kWait:
            WaitMs(step.ms);
            break;
        case Op::kBlankPrompt:
            BlankPromptArea();
            break;
        case Op::kBlankAnswer:
            BlankAnswerArea();
            break;
        case Op::kCloseFile:
            CloseAnswerFile(At(index, 0));
            break;
    }
}

}  // namespace

void RunQuestionnaire(Role role) {
    const RoleEntries& entries = kRoles[RoleIndex(role)];
    for (std::size_t index = 0; index < kScript.size(); ++index) {
        if (Applies(kScript[index].when, entries)) RunStep(index, kScript[index], entries);
    }
}

}  // namespace corvo
