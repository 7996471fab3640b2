// What each role's script writes to the answer file and shows around the answers, derived at
// compile time from the steps that RunQuestionnaire runs.
#include "app/script.h"

#include <array>
#include <string_view>

#include "app/questionnaire.h"
#include "screen/effects.h"

namespace corvo {
namespace {

using namespace script;

// The printed part of a typed text: what comes before the end mark.
constexpr std::string_view PrintedPart(std::string_view text) {
    return text.substr(0, text.find(kTypeEndMark));
}

// Walks the script the way RunQuestionnaire does, keeping what the file and the screen hold.
constexpr RoleScript MakeRoleScript(const RoleEntries& role) {
    RoleScript script{.title = role.title};
    std::array<std::string_view, kPromptRows> prompt{};
    bool answerAreaBlanked = false;
    std::size_t answer = 0;
    for (const Step& step : kScript) {
        if (!Applies(step.when, role)) continue;
        switch (step.op) {
            case Op::kType:
                prompt[step.row - kPromptFirstRow] = PrintedPart(TextOf(step, role));
                break;
            case Op::kBlankPrompt:
                prompt = {};
                break;
            case Op::kBlankAnswer:
                answerAreaBlanked = true;
                break;
            case Op::kAnswer:
                script.answers[answer++] = {.label = TextOf(step, role),
                                            .lineEndAfterLabel = WantsLineEnd(step.lineEnd, role),
                                            .row = step.row,
                                            .answerAreaBlanked = answerAreaBlanked,
                                            .prompt = prompt};
                answerAreaBlanked = false;
                break;
            default:
                break;
        }
    }
    return script;
}

constexpr std::array<RoleScript, kRoleCount> kRoleScripts = {
    MakeRoleScript(kRoles[0]), MakeRoleScript(kRoles[1]), MakeRoleScript(kRoles[2]),
    MakeRoleScript(kRoles[3])};
static_assert(kRoleScripts[kCoder].answers[kAnswersPerScript - 1].row == 19);
static_assert(kRoleScripts[kArtist].answers[2].label == "Age - " &&
              kRoleScripts[kArtist].answers[2].lineEndAfterLabel);

}  // namespace

const RoleScript& ScriptOf(Role role) { return kRoleScripts[RoleIndex(role)]; }

}  // namespace corvo
