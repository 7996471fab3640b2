// The text and JSON forms of a read application. The answers' texts are already quiet (no control
// codes but the '\n' between rows); the file name is the one outside text, cleaned here.
#include "reader/output.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

#include "app/questionnaire.h"
#include "hosts/text/utf8.h"

namespace corvo::reader {
namespace {

// The heading of the one answer that has no label of its own in the file, the applicant's name.
constexpr std::string_view kNameHeading = "Name - ";
constexpr std::string_view kCommentsLabel = "Comments - ";
constexpr std::string_view kCommentIndent = "    ";

bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

bool InCommentBlock(const RoleScript& script, int index) {
    for (int i = index; i >= 0; --i) {
        const std::string_view label = script.answers[static_cast<std::size_t>(i)].label;
        if (label == kCommentsLabel) return true;
        if (!label.empty()) return false;
    }
    return false;
}

// The answer's label as both forms give it: the file's own, and for the one answer outside the
// comment block that has none in the file, the applicant's name, kNameHeading.
std::string_view AnswerLabel(const RoleScript& script, int index) {
    const std::string_view label = script.answers[static_cast<std::size_t>(index)].label;
    return label.empty() && !InCommentBlock(script, index) ? kNameHeading : label;
}

// Ends the line, without the blanks at its end.
void AppendTrimmedLine(std::string& out) {
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += '\n';
}

// Appends text, each row after the first on a new line behind indent.
void AppendRows(std::string_view text, std::string_view indent, std::string& out) {
    for (char c : text) {
        if (c == '\n') {
            AppendTrimmedLine(out);
            out += indent;
        } else {
            out += c;
        }
    }
}

void AppendJsonString(std::string_view text, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

void AppendNumber(unsigned value, std::string& out) {
    char digits[8];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

constexpr std::string_view EndName(AnswerEnd end) {
    switch (end) {
        case AnswerEnd::kEnter:
            return "enter";
        case AnswerEnd::kLimit:
            return "limit";
        case AnswerEnd::kCutShort:
            return "cut short";
    }
    return "";
}

}  // namespace

void AppendShownName(std::string_view name, std::string& out) {
    while (!name.empty()) {
        const auto length =
            static_cast<std::size_t>(utf8::SequenceLength(static_cast<uint8_t>(name[0])));
        const std::optional<char32_t> code = length == 0 || length > name.size()
                                                 ? std::nullopt
                                                 : utf8::Decode(name.substr(0, length));
        if (!code || IsControl(*code)) {
            out += '?';
            name.remove_prefix(code ? length : 1);
        } else {
            out += name.substr(0, length);
            name.remove_prefix(length);
        }
    }
}

bool NameAsUnicode(std::string_view name, std::string& out) {
    bool whole = true;
    while (!name.empty()) {
        const auto length =
            static_cast<std::size_t>(utf8::SequenceLength(static_cast<uint8_t>(name[0])));
        const std::optional<char32_t> code = length == 0 || length > name.size()
                                                 ? std::nullopt
                                                 : utf8::Decode(name.substr(0, length));
        if (!code) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            name.remove_prefix(1);
            whole = false;
        } else {
            out += name.substr(0, length);
            name.remove_prefix(length);
        }
    }
    return whole;
}

void AppendText(std::string_view fileName, const Application& application, std::string& out) {
    AppendShownName(fileName, out);
    out += ": ";
    const RoleScript& script = ScriptOf(*application.role);
    out += script.title;
    out += '\n';
    for (int index = 0; index < application.answerCount; ++index) {
        const Answer& answer = application.answers[static_cast<std::size_t>(index)];
        const std::string_view label = script.answers[static_cast<std::size_t>(index)].label;
        const std::string_view text = application.TextOf(answer);
        if (InCommentBlock(script, index)) {
            if (!label.empty()) {
                out += label;
                AppendTrimmedLine(out);
            }
            out += kCommentIndent;
            AppendRows(text, kCommentIndent, out);
        } else {
            const std::string_view heading = AnswerLabel(script, index);
            out += heading;
            AppendRows(text, std::string(heading.size(), ' '), out);
        }
        AppendTrimmedLine(out);
    }
    if (application.outcome == Outcome::kCutShort) {
        out += "-- ";
        out += application.problem;
        out += '\n';
    }
}

void AppendJson(std::string_view fileName, const Application& application, std::string& out) {
    std::string name;
    const bool whole = NameAsUnicode(fileName, name);
    const RoleScript& script = ScriptOf(*application.role);
    out += "{\"file\":";
    AppendJsonString(name, out);
    if (!whole) {
        static constexpr char kHex[] = "0123456789abcdef";
        out += ",\"fileBytes\":\"";
        for (const char c : fileName) {
            out += kHex[static_cast<uint8_t>(c) >> 4];
            out += kHex[static_cast<uint8_t>(c) & 15];
        }
        out += '"';
    }
    out += ",\"role\":";
    AppendJsonString(RoleName(*application.role), out);
    out += ",\"title\":";
    AppendJsonString(script.title, out);
    out += ",\"complete\":";
    out += application.outcome == Outcome::kComplete ? "true" : "false";
    if (!application.problem.empty()) {
        out += ",\"problem\":";
        AppendJsonString(application.problem, out);
    }
    out += ",\"answers\":[";
    for (int index = 0; index < application.answerCount; ++index) {
        const Answer& answer = application.answers[static_cast<std::size_t>(index)];
        if (index > 0) out += ',';
        out += "{\"label\":";
        AppendJsonString(AnswerLabel(script, index), out);
        out += ",\"text\":";
        AppendJsonString(application.TextOf(answer), out);
        out += ",\"keys\":[";
        bool first = true;
        for (uint8_t key : application.KeysOf(answer)) {
            if (!first) out += ',';
            first = false;
            AppendNumber(key, out);
        }
        out += "],\"end\":";
        AppendJsonString(EndName(answer.end), out);
        out += '}';
    }
    out += "]}\n";
}

}  // namespace corvo::reader
