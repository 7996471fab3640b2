// A strict JSON reader for the tests and the fuzz targets: one value per text as RFC 8259 writes
// it (no trailing commas, no control bytes in strings, every escape checked, \u with its
// surrogate pairs), read into a small tree so that a test can compare what a string decodes to.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/text/cp437.h"

namespace corvo::json {

// Parses a text into a tree of values by recursive descent over one shared cursor. Parse hands the
// text to a Reader, whose Document reads one value and demands that only blanks remain after it.
// Read picks the grammar rule from the next byte, and arrays and objects call Read again for what
// they hold. A failed rule returns false all the way up without moving the cursor back, and Parse
// then drops the half-built tree. In a finished Value only the field that goes with kind carries
// data; the rest keep their defaults.
struct Value {
    enum class Kind : uint8_t { kNull, kBool, kNumber, kString, kArray, kObject };
    Kind kind = Kind::kNull;
    bool boolean = false;
    double number = 0;
    std::string text;  // a string's bytes as UTF-8, after its escapes
    std::vector<Value> items;
    std::map<std::string, Value> members;

    // Gives nullptr for a missing name and also for a value that is no object, since its map is
    // empty. The pointer leads into this tree, so it must not outlive the Value.
    const Value* Member(std::string_view name) const {
        const auto found = members.find(std::string(name));
        return found == members.end() ? nullptr : &found->second;
    }
};

namespace detail {

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool Document(Value& value) {
        SkipBlanks();
        if (!Read(value, 0)) return false;
        SkipBlanks();
        // Text left over is a failure: in "1 2" the 1 is read, the blank skipped, and at_ stands
        // at 2 of 3.
        return at_ == text_.size();
    }

  private:
    // Bounds the recursion, so deeply nested input fails instead of using up the stack. The
    // outermost value has depth 0, so 65 arrays inside one another still pass if the innermost is
    // empty.
    static constexpr int kMaxDepth = 64;

    bool Read(Value& value, int depth) {
        if (depth > kMaxDepth || at_ >= text_.size()) return false;
        switch (text_[at_]) {
            case '{':
                return Object(value, depth);
            case '[':
                return Array(value, depth);
            case '"':
                value.kind = Value::Kind::kString;
                return String(value.text);
            case 't':
                value.kind = Value::Kind::kBool;
                value.boolean = true;
                return Word("true");
            case 'f':
                value.kind = Value::Kind::kBool;
                return Word("false");
            case 'n':
                // The kind is left at its default, kNull, so Read has to be given a fresh Value.
                return Word("null");
            default:
                return Number(value);
        }
    }

    bool Object(Value& value, int depth) {
        value.kind = Value::Kind::kObject;
        ++at_;
        SkipBlanks();
        if (Take('}')) return true;
        for (;;) {
            SkipBlanks();
            std::string name;
            if (at_ >= text_.size() || text_[at_] != '"' || !String(name)) return false;
            SkipBlanks();
            if (!Take(':')) return false;
            SkipBlanks();
            Value member;
            // A repeated name is refused rather than overwritten: {"a":1,"a":2} fails once the
            // second value is read.
            if (!Read(member, depth + 1) || value.members.count(name) != 0) return false;
            value.members.emplace(std::move(name), std::move(member));
            SkipBlanks();
            if (Take('}')) return true;
            if (!Take(',')) return false;
        }
    }

    bool Array(Value& value, int depth) {
        value.kind = Value::Kind::kArray;
        ++at_;
        SkipBlanks();
        if (Take(']')) return true;
        for (;;) {
            SkipBlanks();
            Value item;
            if (!Read(item, depth + 1)) return false;
            value.items.push_back(std::move(item));
            SkipBlanks();
            if (Take(']')) return true;
            // After a comma the loop must read another value, so "[1,]" fails: the ']' falls
            // through to Number, which finds no digit.
            if (!Take(',')) return false;
        }
    }

    bool String(std::string& out) {
        ++at_;  // the opening quote
        while (at_ < text_.size()) {
            // Unsigned, because with a signed char the UTF-8 bytes from 0x80 up would be negative
            // and fail the control-byte test below.
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at_ >= text_.size()) return false;
            const char escape = text_[at_++];
            switch (escape) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    uint32_t code = 0;
                    if (!Hex4(code)) return false;
                    // A low surrogate may only follow a high one, so one that comes first is
                    // refused.
                    if (code >= 0xDC00 && code <= 0xDFFF) return false;
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        uint32_t low = 0;
                        if (!Take('\\') || !Take('u') || !Hex4(low) || low < 0xDC00 ||
                            low > 0xDFFF) {
                            return false;
                        }
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    out += cp437::EncodeUtf8(static_cast<char32_t>(code)).View();
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }

    bool Number(Value& value) {
        const std::size_t start = at_;
        Take('-');
        // A leading zero stands alone: in "01" the number ends after the 0, and the 1 left behind
        // makes the caller fail.
        if (Take('0')) {
        } else if (!Digits()) {
            return false;
        }
        if (Take('.') && !Digits()) return false;
        if (Take('e') || Take('E')) {
            if (!Take('+')) Take('-');
            if (!Digits()) return false;
        }
        value.kind = Value::Kind::kNumber;
        value.number = std::stod(std::string(text_.substr(start, at_ - start)));
        return true;
    }

    bool Digits() {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        return at_ > start;
    }

    bool Hex4(uint32_t& code) {
        for (int i = 0; i < 4; ++i) {
            if (at_ >= text_.size()) return false;
            const char c = text_[at_++];
            code <<= 4;
            if (c >= '0' && c <= '9') {
                code |= static_cast<uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                code |= static_cast<uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                code |= static_cast<uint32_t>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    bool Word(std::string_view word) {
        // Near the end of the text substr gives a shorter piece, so a cut-off "tru" simply
        // compares unequal.
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    // Moves on only when the character matches, so callers can try alternatives one after another
    // at the same place.
    bool Take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    void SkipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace detail

// The value the text holds, or nothing when it is not exactly one JSON value.
inline std::optional<Value> Parse(std::string_view text) {
    Value value;
    if (!detail::Reader(text).Document(value)) return std::nullopt;
    return value;
}

}  // namespace corvo::json
