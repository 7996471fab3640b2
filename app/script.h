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

// Which role text a step uses, when it is not a fixed text.
enum class RoleText : uint8_t {
    kFixed,
    kNone,
    kQuestionA,
    kLabelA,
    kQuestionB,
    kLabelB,
    kThirdLine,    // the board's name and number, then the role's ending
    kContactLine,  // the two contact addresses
};

// Steps that only some roles take, or whose line end depends on the role.
enum class When : uint8_t {
    kAlways,
    kCreateBeforeFade,
    kCreateAfterClear,
    kBlankBeforeQuestionA,
    kBlankAfterQuestionA,
};
enum class LineEnd : uint8_t { kNo, kAfterAge, kAfterVoice, kAfterComments };

struct Step {
    Op op;
    uint8_t row = 0;                   // kType, kAnswer
    RoleText text = RoleText::kFixed;  // kType: the typed text; kAnswer: the label
    std::string_view fixed = {};
    LineEnd lineEnd = LineEnd::kNo;  // kAnswer: a line end after the label
    bool withTitle = false;          // kAnswer: the title line comes first
    When when = When::kAlways;
    uint16_t ms = 0;  // kWait
};

constexpr Step Type(uint8_t row, std::string_view text) {
    return {Op::kType, row, RoleText::kFixed, text};
}
constexpr Step TypeRole(uint8_t row, RoleText text) { return {Op::kType, row, text}; }
constexpr Step Answer(uint8_t row, std::string_view label, LineEnd lineEnd = LineEnd::kNo) {
    return {Op::kAnswer, row, label.empty() ? RoleText::kNone : RoleText::kFixed, label, lineEnd};
}
constexpr Step AnswerRole(uint8_t row, RoleText label) { return {Op::kAnswer, row, label}; }
constexpr Step Do(Op op, When when = When::kAlways) {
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
    Do(Op::kCreateFile, When::kCreateBeforeFade),
    Do(Op::kFadeOut),
    Do(Op::kClearScreen),
    Do(Op::kCreateFile, When::kCreateAfterClear),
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
    Answer(17, "Age - ", LineEnd::kAfterAge),
    /* 7 */ Do(Op::kBlankPrompt),
    /* 8 */ Type(6, "What is your location [city/state]?|"),
    Answer(18, "City/State - "),
    /* 9 */ Type(7, "Whats your telephone #?|"),
    Answer(19, "Voice # - ", LineEnd::kAfterVoice),
    /* 10 */ Type(8, "And how many years have you been in the computer world?|"),
    Answer(20, "Modeming - "),
    /* 11 */ Do(Op::kBlankAnswer, When::kBlankBeforeQuestionA),
    TypeRole(9, RoleText::kQuestionA),
    Do(Op::kBlankAnswer, When::kBlankAfterQuestionA),
    /* 12 */ AnswerRole(15, RoleText::kLabelA),
    /* 13 */ TypeRole(10, RoleText::kQuestionB),
    AnswerRole(16, RoleText::kLabelB),
    /* 14 */ Do(Op::kBlankPrompt),
    /* 15 */ Type(6, "What other affiliations do you have [past/present]?|"),
    Answer(17, "Affils - "),
    /* 16 */ Type(7, "How would you rate yourself [1-10, 1 being worst]?|"),
    Answer(18, "Self Rating - "),
    /* 17 */ Type(8, "Lastly, explain to me a little why you would like to be in |"),
    Type(9, "corvo.. you got 5 lines..|"),
    /* 18 */ Do(Op::kBlankAnswer),
    /* 19 */ Answer(15, "Comments - ", LineEnd::kAfterComments),
    /* 20 */ Answer(16, ""),
    /* 21 */ Answer(17, ""),
    /* 22 */ Answer(18, ""),
    /* 23 */ Answer(19, ""),
    /* 24 */ Do(Op::kBlankPrompt),
    Do(Op::kBlankAnswer),
    /* 25 */ Type(6, "Thanks for filling out my little survey :)  Rename the file |"),
    Type(7, "vododara.app to yourhandle.app, and upload it to:|"),
    TypeRole(8, RoleText::kThirdLine),
    TypeRole(9, RoleText::kContactLine),
    /* 26 */ Wait(2000),
    Do(Op::kCloseFile),
    /* 27 */ Do(Op::kFadeOut),
    Do(Op::kClearScreen),
});

constexpr bool Applies(When when, const RoleEntries& role) {
    switch (when) {
        case When::kAlways:
            return true;
        case When::kCreateBeforeFade:
            return role.createBeforeFade;
        case When::kCreateAfterClear:
            return !role.createBeforeFade;
        case When::kBlankBeforeQuestionA:
            return role.blankBeforeQuestionA;
        case When::kBlankAfterQuestionA:
            return !role.blankBeforeQuestionA;
    }
    return false;
}

constexpr bool WantsLineEnd(LineEnd lineEnd, const RoleEntries& role) {
    switch (lineEnd) {
        case LineEnd::kNo:
            return false;
        case LineEnd::kAfterAge:
            return role.lineEndAfterAge;
        case LineEnd::kAfterVoice:
            return role.lineEndAfterVoice;
        case LineEnd::kAfterComments:
            return role.lineEndAfterComments;
    }
    return false;
}

constexpr std::string_view TextOf(const Step& step, const RoleEntries& role) {
    switch (step.text) {
        case RoleText::kFixed:
            return step.fixed;
        case RoleText::kNone:
            return {};
        case RoleText::kQuestionA:
            return role.questionA;
        case RoleText::kLabelA:
            return role.labelA;
        case RoleText::kQuestionB:
            return role.questionB;
        case RoleText::kLabelB:
            return role.labelB;
        case RoleText::kThirdLine:
        case RoleText::kContactLine:
            return {};  // built by the questionnaire from the contacts
    }
    return {};
}

}  // namespace corvo::script
