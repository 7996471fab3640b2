// The replay on the console as it stands, whatever realization shows it: the questionnaire
// screen, the questions of each answer in the prompt area as the applicant saw them, and the
// answer's keystrokes echoed by the same answer-entry rules as ReadAnswer's. The terminal and the
// window show it for corvo-read, the browser tab for the board's inbox.
#include "reader/replay_screen.h"

#include "app/answer.h"
#include "app/answer_entry.h"
#include "app/questionnaire.h"
#include "platform/host.h"
#include "platform/key_codes.h"
#include "screen/console.h"
#include "screen/fader.h"
#include "screen/images.h"

namespace corvo::reader {
namespace {

enum class Viewer : uint8_t { kWatching, kSkip, kEnd };

// Reads a key the viewer pressed: Esc (or Ctrl-C) ends, any other key skips. An extended key's
// scan code is taken with its 0.
Viewer TakeViewerKey() {
    const uint8_t key = ReadKeyCode();
    if (key == keycodes::kExtended) ReadKeyCode();
    return key == keycodes::kEsc || key == keycodes::kCtrlC ? Viewer::kEnd : Viewer::kSkip;
}

// Waits, then looks for a key the viewer pressed meanwhile.
Viewer Pause(uint16_t milliseconds) {
    WaitMs(milliseconds);
    return KeyWaiting() ? TakeViewerKey() : Viewer::kWatching;
}

// The prompt area as it stood when the answer began. A row that became empty was blanked by the
// script, and is blanked the same way here.
void ShowPrompt(const ScriptAnswer& answer, std::array<std::string_view, kPromptRows>& shown) {
    bool blanked = false;
    for (int row = 0; row < kPromptRows; ++row) {
        if (answer.prompt[row].empty() && !shown[row].empty()) blanked = true;
    }
    if (blanked) {
        BlankPromptArea();
        shown = {};
    }
    for (int row = 0; row < kPromptRows; ++row) {
        if (answer.prompt[row] == shown[row]) continue;
        MoveCursor(kTextColumn, static_cast<uint8_t>(kPromptFirstRow + row));
        WriteText(answer.prompt[row]);
        shown[row] = answer.prompt[row];
    }
}

// Types the answer's keys again; returns what the viewer asked for meanwhile.
Viewer TypeAnswer(const Application& application, const Answer& answer, uint8_t row) {
    MoveCursor(kTextColumn, row);
    Viewer viewer = Viewer::kWatching;
    AnswerEntry entry;
    for (uint8_t key : application.KeysOf(answer)) {
        if (viewer == Viewer::kWatching) viewer = Pause(kReplayKeystrokeMs);
        if (viewer == Viewer::kEnd) return viewer;
        const Keystroke keystroke = TakeKeystroke(entry, key);
        for (const EntryEffect& effect : keystroke.Effects()) {
            if (effect.kind == EntryEffect::kEcho) WriteText(effect.byte);
        }
    }
    return viewer;
}

// Shows one application; false when the viewer ended the replay.
bool ReplayOne(const Application& application) {
    const RoleScript& script = ScriptOf(*application.role);
    ShowScreenImage(kQuestionnaireScreen);
    std::array<std::string_view, kPromptRows> shown{};
    for (int index = 0; index < application.answerCount; ++index) {
        const ScriptAnswer& scripted = script.answers[static_cast<std::size_t>(index)];
        if (scripted.answerAreaBlanked) BlankAnswerArea();
        ShowPrompt(scripted, shown);
        const Answer& answer = application.answers[static_cast<std::size_t>(index)];
        Viewer viewer = TypeAnswer(application, answer, scripted.row);
        if (viewer == Viewer::kWatching) viewer = Pause(kReplayAnswerPauseMs);
        if (viewer == Viewer::kEnd) return false;
    }
    return TakeViewerKey() != Viewer::kEnd;  // the whole application stays until a key
}

}  // namespace

void PlayReplay(std::span<const Application> applications) {
    SetCtrlBreakCheck(false);
    SetForeground(7);
    SetBackground(0);
    SetCursorVisible(1);
    for (const Application& application : applications) {
        if (!ReplayOne(application)) break;
    }
}

}  // namespace corvo::reader
