// Whether corvo-read's JSON line for an application reads back, parsed as JSON, to what the
// reader read: the file's name (and its bytes when it is no UTF-8), the role's title, and every
// answer's label (where the file has one), text and keys.
// For the reader's tests and its fuzz target.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/questionnaire.h"
#include "reader/application.h"
#include "reader/output.h"
#include "tests/support/json.h"

namespace corvo::reader {

// What differs, or an empty text when the line reads back whole.
inline std::string JsonMismatch(std::string_view fileName, const Application& application,
                                std::string_view line) {
    if (line.empty() || line.back() != '\n') return "the line does not end with a newline";
    const std::optional<json::Value> value = json::Parse(line.substr(0, line.size() - 1));
    if (!value) return "not one JSON value";
    auto stringOf = [](const json::Value* member) -> std::optional<std::string> {
        if (member == nullptr || member->kind != json::Value::Kind::kString) return std::nullopt;
        return member->text;
    };
    std::string name;
    const bool whole = NameAsUnicode(fileName, name);
    if (stringOf(value->Member("file")) != name) return "the file name differs";
    std::string hex;
    for (const char c : fileName) {
        static constexpr char kHex[] = "0123456789abcdef";
        hex += kHex[static_cast<uint8_t>(c) >> 4];
        hex += kHex[static_cast<uint8_t>(c) & 15];
    }
    if (stringOf(value->Member("fileBytes")) != (whole ? std::nullopt : std::optional(hex))) {
        return "the file name's bytes differ";
    }
    const RoleScript& script = ScriptOf(*application.role);
    if (stringOf(value->Member("title")) != std::string(script.title)) return "the title differs";
    const json::Value* answers = value->Member("answers");
    if (answers == nullptr || answers->kind != json::Value::Kind::kArray ||
        answers->items.size() != static_cast<std::size_t>(application.answerCount)) {
        return "the answers differ in number";
    }
    for (std::size_t i = 0; i < answers->items.size(); ++i) {
        const json::Value& answer = answers->items[i];
        const Answer& read = application.answers[i];
        const std::string where = "answer " + std::to_string(i + 1) + ": ";
        // An answer with no label in the file is given a heading of the reader's own.
        const std::optional<std::string> label = stringOf(answer.Member("label"));
        const std::string_view fileLabel = script.answers[i].label;
        if (!label || (!fileLabel.empty() && *label != fileLabel)) {
            return where + "the label differs";
        }
        if (stringOf(answer.Member("text")) != std::string(application.TextOf(read))) {
            return where + "the text differs";
        }
        const json::Value* keys = answer.Member("keys");
        const auto typed = application.KeysOf(read);
        if (keys == nullptr || keys->kind != json::Value::Kind::kArray ||
            keys->items.size() != typed.size()) {
            return where + "the keys differ in number";
        }
        for (std::size_t k = 0; k < typed.size(); ++k) {
            if (keys->items[k].kind != json::Value::Kind::kNumber ||
                keys->items[k].number != typed[k]) {
                return where + "key " + std::to_string(k + 1) + " differs";
            }
        }
    }
    return {};
}

}  // namespace corvo::reader
