// The window's key translation: the table of SDL keys that have a PC code of their own, the
// Ctrl and Alt combinations, and UTF-8 text turned into code page 437.
#include "hosts/window/key_translator.h"

#include <array>
#include <string_view>
#include <utility>

#include "hosts/text/cp437.h"
#include "hosts/text/utf8.h"
#include "platform/key_codes.h"

namespace corvo::window {
namespace {

using namespace keycodes;

// The extended keys, by their plain code; Shift, Ctrl and Alt change it as the key table says.
struct ExtendedKey {
    SDL_Keycode key;
    uint8_t scanCode;
};
// F11 switches to full screen and reaches the program only from the terminal.
constexpr std::array<ExtendedKey, 21> kExtendedKeys = {{
    {SDLK_UP, kScanUp},          {SDLK_DOWN, kScanDown},         {SDLK_LEFT, kScanLeft},
    {SDLK_RIGHT, kScanRight},    {SDLK_HOME, kScanHome},         {SDLK_END, kScanEnd},
    {SDLK_PAGEUP, kScanPageUp},  {SDLK_PAGEDOWN, kScanPageDown}, {SDLK_INSERT, kScanInsert},
    {SDLK_DELETE, kScanDelete},  {SDLK_F1, kScanFunction[0]},    {SDLK_F2, kScanFunction[1]},
    {SDLK_F3, kScanFunction[2]}, {SDLK_F4, kScanFunction[3]},    {SDLK_F5, kScanFunction[4]},
    {SDLK_F6, kScanFunction[5]}, {SDLK_F7, kScanFunction[6]},    {SDLK_F8, kScanFunction[7]},
    {SDLK_F9, kScanFunction[8]}, {SDLK_F10, kScanFunction[9]},   {SDLK_F12, kScanFunction[11]},
}};

// The keypad's second labels, in effect while Num Lock is off.
constexpr std::array<ExtendedKey, 10> kKeypadKeys = {{
    {SDLK_KP_8, kScanUp},
    {SDLK_KP_2, kScanDown},
    {SDLK_KP_4, kScanLeft},
    {SDLK_KP_6, kScanRight},
    {SDLK_KP_7, kScanHome},
    {SDLK_KP_1, kScanEnd},
    {SDLK_KP_9, kScanPageUp},
    {SDLK_KP_3, kScanPageDown},
    {SDLK_KP_0, kScanInsert},
    {SDLK_KP_PERIOD, kScanDelete},
}};

// Ctrl and a punctuation key: the ASCII control codes above 26.
struct ControlKey {
    SDL_Keycode key;
    uint8_t code;
};
constexpr std::array<ControlKey, 5> kControlKeys = {{
    {SDLK_LEFTBRACKET, 27},
    {SDLK_BACKSLASH, 28},
    {SDLK_RIGHTBRACKET, 29},
    {SDLK_6, 30},
    {SDLK_MINUS, 31},
}};

constexpr uint8_t kCtrlBackspace = 127;
constexpr uint8_t kSpace = 32;

// The character that Alt combines with, by the key's place on the keyboard (the PC's scan codes
// name places, not letters): 0 for a key that has no Alt code.
uint8_t AltCharacter(SDL_Scancode place) {
    if (place >= SDL_SCANCODE_A && place <= SDL_SCANCODE_Z) {
        return static_cast<uint8_t>('a' + (place - SDL_SCANCODE_A));
    }
    if (place >= SDL_SCANCODE_1 && place <= SDL_SCANCODE_9) {
        return static_cast<uint8_t>('1' + (place - SDL_SCANCODE_1));
    }
    switch (place) {
        case SDL_SCANCODE_0:
            return '0';
        case SDL_SCANCODE_MINUS:
            return '-';
        case SDL_SCANCODE_EQUALS:
            return '=';
        case SDL_SCANCODE_LEFTBRACKET:
            return '[';
        case SDL_SCANCODE_RIGHTBRACKET:
            return ']';
        case SDL_SCANCODE_SEMICOLON:
            return ';';
        case SDL_SCANCODE_APOSTROPHE:
            return '\'';
        case SDL_SCANCODE_GRAVE:
            return '`';
        case SDL_SCANCODE_BACKSLASH:
            return '\\';
        case SDL_SCANCODE_COMMA:
            return ',';
        case SDL_SCANCODE_PERIOD:
            return '.';
        case SDL_SCANCODE_SLASH:
            return '/';
        default:
            return 0;
    }
}

}  // namespace

bool IsFullScreenToggle(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    if (sym == SDLK_F11) return true;
    return (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0;
}

void KeyTranslator::Feed(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN) {
        KeyDown(event.key.keysym);
    } else if (event.type == SDL_KEYUP) {
        // The text a key press brings comes before its release: text after it is typed on its
        // own (an input method's commit).
        dropNextText_ = false;
    } else if (event.type == SDL_TEXTINPUT) {
        Text(event.text.text);
    }
}

void KeyTranslator::KeyDown(const SDL_Keysym& key) {
    const SDL_Keycode sym = key.sym;
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    // Right Alt is AltGr on most layouts, and Ctrl with Alt is AltGr on some: both type
    // characters, which the text event brings.
    const bool alt = (key.mod & KMOD_LALT) != 0 && !ctrl;
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    const std::size_t before = keys_.Size();

    auto extendedFrom = [sym](const auto& table) -> uint8_t {
        for (const auto& entry : table) {
            if (entry.key == sym) return entry.scanCode;
        }
        return 0;
    };

    uint8_t plainScan = extendedFrom(kExtendedKeys);
    if (plainScan == 0 && (key.mod & KMOD_NUM) == 0) plainScan = extendedFrom(kKeypadKeys);

    if (plainScan != 0) {
        // A combination without a PC code of its own is dropped, not sent as the plain key.
        const Modifiers modifiers{.shift = shift, .ctrl = ctrl, .alt = (key.mod & KMOD_ALT) != 0};
        if (const uint8_t scan = ModifiedScanCode(plainScan, modifiers); scan != 0) {
            keys_.PushExtended(scan);
        }
    } else if (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)) {
        keys_.PushExtended(kScanAltEnter);  // where Alt+Enter does not switch to full screen
    } else if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) {
        keys_.Push(ctrl ? kLineFeed : kEnter);
    } else if (sym == SDLK_BACKSPACE) {
        if (alt) {
            keys_.PushExtended(kScanAltBackspace);
        } else {
            keys_.Push(ctrl ? kCtrlBackspace : kBackspace);
        }
    } else if (sym == SDLK_TAB) {
        if (alt) {
            keys_.PushExtended(kScanAltTab);
        } else if (shift) {
            keys_.PushExtended(kScanShiftTab);
        } else {
            keys_.Push(kTab);
        }
    } else if (sym == SDLK_ESCAPE) {
        if (alt) {
            keys_.PushExtended(kScanAltEsc);
        } else {
            keys_.Push(kEsc);
        }
    } else if (ctrl && sym == SDLK_PAUSE) {
        keys_.Push(kCtrlC);
        keys_.MarkCtrlBreak();
    } else if (alt && AltCharacter(key.scancode) != 0) {
        keys_.PushExtended(AltScanCode(AltCharacter(key.scancode)));
    } else if (ctrl && !(key.mod & KMOD_ALT) && sym >= SDLK_a && sym <= SDLK_z) {
        const auto code = static_cast<uint8_t>(sym - SDLK_a + 1);
        keys_.Push(code);
        if (code == kCtrlC) keys_.MarkCtrlBreak();
    } else if (ctrl && !(key.mod & KMOD_ALT) && sym == SDLK_2) {
        keys_.PushExtended(kScanCtrlAt);
    } else if (ctrl && !(key.mod & KMOD_ALT) && sym == SDLK_SPACE) {
        keys_.Push(kSpace);
    } else if (ctrl && !(key.mod & KMOD_ALT)) {
        for (const ControlKey& entry : kControlKeys) {
            if (entry.key == sym) keys_.Push(entry.code);
        }
    }
    dropNextText_ = keys_.Size() != before;
}

void KeyTranslator::Text(const char* text) {
    if (std::exchange(dropNextText_, false)) return;
    std::string_view rest(text);
    while (!rest.empty()) {
        const auto length =
            static_cast<std::size_t>(utf8::SequenceLength(static_cast<uint8_t>(rest.front())));
        const auto character = utf8::Decode(rest.substr(0, length));
        // A byte that starts no whole character is skipped alone.
        rest.remove_prefix(character ? length : 1);
        if (!character) continue;
        const int byte = cp437::ByteFromUnicode(*character);
        if (byte > 0) keys_.Push(static_cast<uint8_t>(byte));
    }
}

}  // namespace corvo::window
