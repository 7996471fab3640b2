// The four role questionnaires: one script of 27 steps, with each role's texts, line ends and
// step order as data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "screen/layout.h"

namespace corvo {

// The four roles in menu order; an int16_t as the menu's selection index holds it.
enum Role : int16_t { kArtist = 0, kWriter = 1, kCoder = 2, kMusician = 3 };
constexpr int kRoleCount = 4;
constexpr std::array<Role, kRoleCount> kAllRoles = {kArtist, kWriter, kCoder, kMusician};
constexpr std::size_t RoleIndex(Role role) { return static_cast<std::size_t>(role); }
constexpr int kAnswersPerScript = 15;
// The prompt area's rows (screen/layout.h), which a script answer remembers.
constexpr int kPromptFirstRow = kPromptArea.firstRow;
constexpr int kPromptRows = kPromptArea.lastRow - kPromptArea.firstRow + 1;

// One answer of a role's script as the answer file holds it and the applicant saw it.
struct ScriptAnswer {
    std::string_view label;          // appended before the answer; empty for none
    bool lineEndAfterLabel = false;  // a line end between the label and the answer
    uint8_t row = 0;                 // the answer is echoed from column 13 of this row
    bool answerAreaBlanked = false;  // the answer area was blanked since the previous answer
    // The prompt area, rows 6 to 10, as it stood when the answer began: the printed part of
    // each typed question, or empty.
    std::array<std::string_view, kPromptRows> prompt{};
};

// What a role's script writes to the answer file and shows around the answers, in order.
struct RoleScript {
    std::string_view title;  // the answer file's first line
    std::array<ScriptAnswer, kAnswersPerScript> answers{};
};

// The script of the role, derived from the same steps that RunQuestionnaire runs.
const RoleScript& ScriptOf(Role role);

// Interviews the applicant for the role, writes the answer file and closes it, and returns with
// the screen faded out and cleared.
void RunQuestionnaire(Role role);

}  // namespace corvo
