// The questionnaire script as data: the steps every role goes through, in order, and a table of
// what differs per role (title, craft questions and labels, the third closing line, the labels
// followed by a line end, the order of step 11 and where the answer file is created).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace corvo::script {

struct RoleEntries {
    std::string_view title;
    std::string_view questionA;
    std::string_view labelA;
    std::string_view questionB;
    std::string_view labelB;
    std::string_view thirdLineEnd;  // what follows the board's number in the third line
    bool lineEndAfterAge;
    bool lineEndAfterVoice;
    bool lineEndAfterComments;
    bool blankBeforeQuestionA;  // blank the answers before question A, or after it
    bool createBeforeFade;      // create the answer file before the fade-out, or after the clear
};

constexpr std::array<RoleEntries, 4> kRoles = {{
    {.title = "Corvo Artist Application",
     .questionA = "How many years have you done computer drawing?|",
     .labelA = "Drawing for - ",
     .questionB = "What kind of drawing do you specialize in? [pics/vga/ascii]?|",
     .labelB = "Draws - ",
     .thirdLineEnd = "..Or send it to:|",
     .lineEndAfterAge = true,
     .lineEndAfterVoice = false,
     .lineEndAfterComments = true,
     .blankBeforeQuestionA = true,
     .createBeforeFade = true},
    {.title = "Corvo Writer Application",
     .questionA = "How many years have you done computer literature?|",
     .labelA = "Writeing for - ",
     .questionB = "What kind of lit. do you specialize in? [poems/stories/BBSads]?|",
     .labelB = "Writes - ",
     .thirdLineEnd = ".. Or send it to:|",
     .lineEndAfterAge = false,
     .lineEndAfterVoice = true,
     .lineEndAfterComments = true,
     .blankBeforeQuestionA = false,
     .createBeforeFade = false},
    {.title = "Corvo Coder Application",
     .questionA = "How many years have you done computer programing?|",
     .labelA = "Programing for - ",
     .questionB = "What languages do you program in?|",
     .labelB = "Languages - ",
     .thirdLineEnd = ".. Or email it to:|",
     .lineEndAfterAge = false,
     .lineEndAfterVoice = false,
     .lineEndAfterComments = false,
     .blankBeforeQuestionA = false,
     .createBeforeFade = false},
    {.title = "Corvo Musician Application",
     .questionA = "How many years have you done computer music?|",
     .labelA = "Makeing Music for - ",
     .questionB = "How long is your average mod?|",
     .labelB = "Mods are - ",
     .thirdLineEnd = "..|",
     .lineEndAfterAge = false,
     .lineEndAfterVoice = true,
     .lineEndAfterComments = true,
     .blankBeforeQuestionA = false,
     .createBeforeFade = false},
}};

enum class Op : uint8_t {
    kCreateFile,
    kFadeOut,
    kClearScreen,
    kShowScreen,
    kFadeIn,
    kForegroundGrey,
    kShowCursor,
    kType,
    kAnswer,
    kWait,
    kBlankPrompt,
    kBlankAnswer,
    kCloseFile,
};

// A step that only some roles take: those whose flag has the value given. No flag: every role.
struct Condition {
    bool RoleEntries::*flag = nullptr;
    bool value = true;
};

constexpr Condition kCreateBeforeFade{&RoleEntries::createBeforeFade, true};
constexpr Condition kCreateAfterClear{&RoleEntries::createBeforeFade, false};
constexpr Condition kBlankBeforeQuestionA{&RoleEntries::blankBeforeQuestionA, true};
constexpr Condition kBlankAfterQuestionA{&RoleEntries::blankBeforeQuestionA, false};

// The closing message's contact texts, which the questionnaire builds from the build's settings.
enum class Contact : uint8_t {
    kNone,
    kBoardLine,    // the board's name and number, then the role's thirdLineEnd
    kContactLine,  // the two contact addresses
};

struct Step {
    Op op;
    uint8_t row = 0;              // kType, kAnswer
    std::string_view fixed = {};  // kType: the typed text; kAnswer: the label
    // The role's text in place of the fixed one, when set.
    std::string_view RoleEntries::*roleText = nullptr;
    Contact contact = Contact::kNone;  // kType: a contact text in place of both
    // kAnswer: a line end after the label, for the roles whose flag is set.
    bool RoleEntries::*lineEnd = nullptr;
    bool withTitle = false;  // kAnswer: the title line comes first
    Condition when = {};
    uint16_t ms = 0;  // kWait
};

constexpr Step Type(uint8_t row, std::string_view text) { return {Op::kType, row, text}; }
constexpr Step TypeRole(uint8_t row, std::string_view RoleEntries::*text) {
    return {Op::kType, row, {}, text};
}
constexpr Step TypeContact(uint8_t row, Contact contact) {
    return {Op::kType, row, {}, nullptr, contact};
}
constexpr Step Answer(uint8_t row, std::string_view label, bool RoleEntries::*lineEnd = nullptr) {
    return {Op::kAnswer, row, label, nullptr, Contact::kNone, lineEnd};
}
constexpr Step AnswerRole(uint8_t row, std::string_view RoleEntries::*label) {
    return {Op::kAnswer, row, {}, label};
}
constexpr Step Do(Op op, Condition when = {}) {
    Step step{op};
    step.when = when;
    return step;
}
constexpr Step Wait(uint16_t ms) {
    Step step{Op::kWait};
    step.ms = ms;
    return step;
}

constexpr Step kTitleAnswer = [] {
    Step step = Answer(15, "User Handle - ");
    step.withTitle = true;
    return step;
}();

// The opening and the 27 steps of the interview; the exit sequence follows it.
constexpr auto kScript = std::to_array<Step>({
    Do(Op::kCreateFile, kCreateBeforeFade),
    Do(Op::kFadeOut),
    Do(Op::kClearScreen),
    Do(Op::kCreateFile, kCreateAfterClear),
    Do(Op::kShowScreen),
    Do(Op::kFadeIn),
    Do(Op::kForegroundGrey),
    Do(Op::kShowCursor),
    /* 1 */ Type(6, "Hey there.. i just have a few questions and then i'll let you|"),
    /* 2 */ Type(7, "go.  First off.. Whats your handle?|"),
    /* 3 */ kTitleAnswer,
    /* 4 */ Type(8, "alright.. holdon.. |"),
    Wait(200),
    /* 5 */ Type(9, "Whats your REAL name?|"),
    Answer(16, ""),
    /* 6 */ Type(10, "How old are you?|"),
    Answer(17, "Age - ", &RoleEntries::lineEndAfterAge),
    /* 7 */ Do(Op::kBlankPrompt),
    /* 8 */ Type(6, "What is your location [city/state]?|"),
    Answer(18, "City/State - "),
    /* 9 */ Type(7, "Whats your telephone #?|"),
    Answer(19, "Voice # - ", &RoleEntries::lineEndAfterVoice),
    /* 10 */ Type(8, "And how many years have you been in the computer world?|"),
    Answer(20, "Modeming - "),
    /* 11 */ Do(Op::kBlankAnswer, kBlankBeforeQuestionA),
    TypeRole(9, &RoleEntries::questionA),
    Do(Op::kBlankAnswer, kBlankAfterQuestionA),
    /* 12 */ AnswerRole(15, &RoleEntries::labelA),
    /* 13 */ TypeRole(10, &RoleEntries::questionB),
    AnswerRole(16, &RoleEntries::labelB),
    /* 14 */ Do(Op::kBlankPrompt),
    /* 15 */ Type(6, "What other affiliations do you have [past/present]?|"),
    Answer(17, "Affils - "),
    /* 16 */ Type(7, "How would you rate yourself [1-10, 1 being worst]?|"),
    Answer(18, "Self Rating - "),
    /* 17 */ Type(8, "Lastly, explain to me a little why you would like to be in |"),
    Type(9, "corvo.. you got 5 lines..|"),
    /* 18 */ Do(Op::kBlankAnswer),
    /* 19 */ Answer(15, "Comments - ", &RoleEntries::lineEndAfterComments),
    /* 20 */ Answer(16, ""),
    /* 21 */ Answer(17, ""),
    /* 22 */ Answer(18, ""),
    /* 23 */ Answer(19, ""),
    /* 24 */ Do(Op::kBlankPrompt),
    Do(Op::kBlankAnswer),
    /* 25 */ Type(6, "Thanks for filling out my little survey :)  Rename the file |"),
    Type(7, "vododara.app to yourhandle.app, and upload it to:|"),
    TypeContact(8, Contact::kBoardLine),
    TypeContact(9, Contact::kContactLine),
    /* 26 */ Wait(2000),
    Do(Op::kCloseFile),
    /* 27 */ Do(Op::kFadeOut),
    Do(Op::kClearScreen),
});

constexpr bool Applies(const Condition& when, const RoleEntries& role) {
    return when.flag == nullptr || role.*when.flag == when.value;
}

constexpr bool WantsLineEnd(bool RoleEntries::*lineEnd, const RoleEntries& role) {
    return lineEnd != nullptr && role.*lineEnd;
}

// The step's text: the role's or the fixed one; a contact text is built by the questionnaire from
// the contacts.
constexpr std::string_view TextOf(const Step& step, const RoleEntries& role) {
    if (step.contact != Contact::kNone) return {};
    return step.roleText != nullptr ? role.*step.roleText : step.fixed;
}

}  // namespace corvo::script
