// The browser tab's key translation: the named keys that have a PC code of their own, the Ctrl
// and Alt combinations by the key's place, and typed characters turned into code page 437.
#include "hosts/web/key_translator.h"

#include <array>
#include <string_view>
#include <utility>

#include "hosts/text/cp437.h"
#include "hosts/text/utf8.h"
#include "platform/key_codes.h"

namespace corvo::web {
namespace {

using namespace keycodes;

// Named keys that give an extended code, by their plain code. F11 stays the browser's (its full
// screen).
struct NamedKey {
    std::string_view key;
    uint8_t scanCode;
};
constexpr std::array<NamedKey, 21> kExtendedKeys = {{
    {"ArrowUp", kScanUp},       {"ArrowDown", kScanDown},    {"ArrowLeft", kScanLeft},
    {"ArrowRight", kScanRight}, {"Home", kScanHome},         {"End", kScanEnd},
    {"PageUp", kScanPageUp},    {"PageDown", kScanPageDown}, {"Insert", kScanInsert},
    {"Delete", kScanDelete},    {"F1", kScanFunction[0]},    {"F2", kScanFunction[1]},
    {"F3", kScanFunction[2]},   {"F4", kScanFunction[3]},    {"F5", kScanFunction[4]},
    {"F6", kScanFunction[5]},   {"F7", kScanFunction[6]},    {"F8", kScanFunction[7]},
    {"F9", kScanFunction[8]},   {"F10", kScanFunction[9]},   {"F12", kScanFunction[11]},
}};

// Ctrl and a punctuation key: the ASCII control codes above 26.
struct ControlKey {
    std::string_view key;
    uint8_t code;
};
constexpr std::array<ControlKey, 5> kControlKeys = {{
    {"[", 27},
    {"\\", 28},
    {"]", 29},
    {"6", 30},
    {"-", 31},
}};

constexpr uint8_t kCtrlBackspace = 127;
constexpr uint8_t kSpace = 32;

// The character that Alt (or Ctrl) combines with, by the key's place on the keyboard (the PC's
// scan codes name places, not letters): 0 for a key that has none.
uint8_t PlaceCharacter(std::string_view code) {
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
        return static_cast<uint8_t>(code[3] - 'A' + 'a');
    }
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
        return static_cast<uint8_t>(code[5]);
    }
    constexpr std::pair<std::string_view, uint8_t> kPunctuation[] = {
        {"Minus", '-'},     {"Equal", '='},  {"BracketLeft", '['}, {"BracketRight", ']'},
        {"Semicolon", ';'}, {"Quote", '\''}, {"Backquote", '`'},   {"Backslash", '\\'},
        {"Comma", ','},     {"Period", '.'}, {"Slash", '/'},
    };
    for (const auto& [name, character] : kPunctuation) {
        if (code == name) return character;
    }
    return 0;
}

// The one character a key's name stands for, or nothing for a named key ("Enter", "Dead").
std::optional<char32_t> TypedCharacter(std::string_view key) {
    if (key.empty()) return std::nullopt;
    const auto length =
        static_cast<std::size_t>(utf8::SequenceLength(static_cast<uint8_t>(key[0])));
    if (length != key.size()) return std::nullopt;
    return utf8::Decode(key);
}

}  // namespace

KeyUse KeyTranslator::Feed(const KeyEvent& event) {
    if (event.meta) return KeyUse::kIgnored;
    const std::string_view key = event.key;
    // Ctrl with Alt is AltGr on some systems: it types characters, which key then names.
    const bool ctrl = event.ctrl && !event.alt;
    const bool alt = event.alt && !event.ctrl;
    if (alt && key == "Enter") return KeyUse::kFullScreen;
    const std::size_t before = keys_.Size();

    for (const NamedKey& entry : kExtendedKeys) {
        if (entry.key != key) continue;
        // With Shift, Ctrl or Alt the PC's own code of the combination.
        const Modifiers modifiers{.shift = event.shift, .ctrl = event.ctrl, .alt = event.alt};
        const uint8_t scanCode = ModifiedScanCode(entry.scanCode, modifiers);
        if (scanCode == 0) return KeyUse::kIgnored;
        keys_.PushExtended(scanCode);
        return KeyUse::kTaken;
    }
    if (key == "Enter") {
        keys_.Push(ctrl ? kLineFeed : kEnter);
    } else if (key == "Backspace") {
        if (alt) {
            keys_.PushExtended(kScanAltBackspace);
        } else {
            keys_.Push(ctrl ? kCtrlBackspace : kBackspace);
        }
    } else if (key == "Tab") {
        if (alt) {
            keys_.PushExtended(kScanAltTab);
        } else if (event.shift) {
            keys_.PushExtended(kScanShiftTab);
        } else {
            keys_.Push(kTab);
        }
    } else if (key == "Escape") {
        if (alt) {
            keys_.PushExtended(kScanAltEsc);
        } else {
            keys_.Push(kEsc);
        }
    } else if (ctrl && (key == "Pause" || key == "Cancel")) {
        keys_.Push(kCtrlC);
        keys_.MarkCtrlBreak();
    } else if (alt && PlaceCharacter(event.code) != 0) {
        keys_.PushExtended(AltScanCode(PlaceCharacter(event.code)));
    } else if (ctrl) {
        const std::optional<char32_t> typed = TypedCharacter(key);
        const char32_t c = typed ? *typed : 0;
        const char32_t place = PlaceCharacter(event.code);
        // A letter by its name where the layout has one, else by its place.
        const char32_t letter = (c >= 'a' && c <= 'z')           ? c
                                : (c >= 'A' && c <= 'Z')         ? c - 'A' + 'a'
                                : (place >= 'a' && place <= 'z') ? place
                                                                 : 0;
        if (letter != 0) {
            const auto code = static_cast<uint8_t>(letter - 'a' + 1);
            keys_.Push(code);
            if (code == kCtrlC) keys_.MarkCtrlBreak();
        } else if (c == '2' || c == '@') {
            keys_.PushExtended(kScanCtrlAt);
        } else if (c == ' ') {
            keys_.Push(kSpace);
        } else {
            for (const ControlKey& entry : kControlKeys) {
                if (typed && entry.key.size() == 1 && static_cast<char32_t>(entry.key[0]) == c) {
                    keys_.Push(entry.code);
                }
            }
        }
    } else if (!event.alt || event.ctrl) {
        if (const std::optional<char32_t> typed = TypedCharacter(key)) {
            const int byte = cp437::ByteFromUnicode(*typed);
            if (byte > 0) keys_.Push(static_cast<uint8_t>(byte));
        }
    }
    return keys_.Size() != before ? KeyUse::kTaken : KeyUse::kIgnored;
}

}  // namespace corvo::web
