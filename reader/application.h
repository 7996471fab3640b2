// Reading an answer file: the role from its title line, then each answer's keystrokes played back
// through the answer-entry rules onto a model of the answer's rows, giving the text as it stood
// on the applicant's screen. Pure: bytes in, an Application out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/questionnaire.h"

namespace corvo::reader {

// No applicant types this much (Backspaces alone make an answer longer without end): a larger file
// is not an answer file, and neither corvo-read nor the board takes it into memory.
constexpr std::size_t kMaxApplicationBytes = 4 << 20;

// The role's name in corvo-read's JSON and the board's records: "artist", "writer", "coder",
// "musician".
constexpr std::string_view RoleName(Role role) {
    constexpr std::array<std::string_view, kRoleCount> kNames = {"artist", "writer", "coder",
                                                                 "musician"};
    return kNames[RoleIndex(role)];
}

enum class AnswerEnd : uint8_t { kEnter, kLimit, kCutShort };

struct Answer {
    // The keystrokes as typed, without the bytes the program adds (32, 8 after an erasing
    // Backspace, the line end): a range of Application::keys.
    uint32_t keysBegin = 0;
    uint32_t keysEnd = 0;
    // The answer as it stood on screen, rows separated by '\n': a range of Application::texts.
    uint32_t textBegin = 0;
    uint32_t textEnd = 0;
    AnswerEnd end = AnswerEnd::kEnter;
};

enum class Outcome : uint8_t {
    kComplete,       // the title and all 15 answers
    kCutShort,       // an answer file that ends early: the answers before the end are read
    kNotAnswerFile,  // not an answer file at all, or bytes the program never writes
};

struct Application {
    Outcome outcome = Outcome::kNotAnswerFile;
    std::optional<Role> role;  // once the title line is known
    // The answers read: every complete one, and a cut-short file's last, unfinished one.
    std::array<Answer, kAnswersPerScript> answers{};
    int answerCount = 0;
    std::vector<uint8_t> keys;
    std::string texts;
    std::string problem;  // what is wrong, for the error line; empty when complete

    std::span<const uint8_t> KeysOf(const Answer& answer) const {
        return std::span(keys).subspan(answer.keysBegin, answer.keysEnd - answer.keysBegin);
    }
    std::string_view TextOf(const Answer& answer) const {
        return std::string_view(texts).substr(answer.textBegin, answer.textEnd - answer.textBegin);
    }
};

// Reads the bytes of one file into the application, reusing its buffers. Printable code page 437
// shows as UTF-8; what the screen would not show plainly takes a quiet form: an extended key by
// name ("<Up>", "<F1>"), a control code in caret form ("^C") or by name ("<Esc>", "<Tab>").
void ReadApplication(std::span<const uint8_t> bytes, Application& application);

}  // namespace corvo::reader
