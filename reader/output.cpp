// The text and JSON forms of a read application. The answers' texts are already quiet (no control
// codes but the '\n' between rows); the file name is the one outside text, cleaned here.
#include "reader/output.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "app/questionnaire.h"

namespace corvo::reader {
namespace {

constexpr std::array<std::string_view, kRoleCount> kRoleNames = {"artist", "writer", "coder",
                                                                 "musician"};
// The heading of the one answer that has no label of its own in the file, the applicant's name.
constexpr std::string_view kNameHeading = "Name - ";
constexpr std::string_view kCommentsLabel = "Comments - ";
constexpr std::string_view kCommentIndent = "    ";

// The length of the UTF-8 sequence at the start of text, or 0 when it is not one (overlong forms,
// surrogates and values past U+10FFFF included). Sets code to its value.
std::size_t Utf8Sequence(std::string_view text, char32_t& code) {
    const auto lead = static_cast<uint8_t>(text[0]);
    std::size_t length = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[i]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    constexpr std::array<char32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// A label as a heading: the name answer gets one, and a label followed by nothing loses its blank.
std::string_view Heading(std::string_view label) { return label.empty() ? kNameHeading : label; }

bool InCommentBlock(const RoleScript& script, int index) {
    for (int i = index; i >= 0; --i) {
        const std::string_view label = script.answers[static_cast<std::size_t>(i)].label;
        if (label == kCommentsLabel) return true;
        if (!label.empty()) return false;
    }
    return false;
}

// Appends text, each row after the first on a new line behind indent.
void AppendRows(std::string_view text, std::string_view indent, std::string& out) {
    for (char c : text) {
        out += c;
        if (c == '\n') out += indent;
    }
}

void AppendTrimmedLine(std::string& out) {
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += '\n';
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
        char32_t code = 0;
        const std::size_t length = Utf8Sequence(name, code);
        if (length == 0 || IsControl(code)) {
            out += '?';
            name.remove_prefix(length == 0 ? 1 : length);
        } else {
            out += name.substr(0, length);
            name.remove_prefix(length);
        }
    }
}

void AppendText(std::string_view fileName, const Application& application, std::string& out) {
    AppendShownName(fileName, out);
    out += ": ";
    const RoleScript& script = ScriptOf(application.role);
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
            const std::string_view heading = Heading(label);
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
    std::string shown;
    AppendShownName(fileName, shown);
    const RoleScript& script = ScriptOf(application.role);
    out += "{\"file\":";
    AppendJsonString(shown, out);
    out += ",\"role\":";
    AppendJsonString(kRoleNames[static_cast<std::size_t>(application.role)], out);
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
        AppendJsonString(script.answers[static_cast<std::size_t>(index)].label, out);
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
