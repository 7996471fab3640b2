// The browser tab's keyboard: KeyboardEvent's key and code in, PC key bytes out, through the one
// key table. Typed characters come from key (so the keyboard layout applies) and become code
// page 437; control, editing, cursor and function keys and the Alt and Ctrl combinations come as
// the BIOS gives them (an extended key as 0 and its scan code). Pure: fed events.
#pragma once

#include <cstdint>
#include <string_view>

#include "hosts/text/key_queue.h"

namespace corvo::web {

// What a keydown event says: key and code as the browser names them, and the modifiers held.
struct KeyEvent {
    std::string_view key;
    std::string_view code;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
};

// The modifiers as the page's keydown handler packs them into one number.
constexpr int kShiftBit = 1;
constexpr int kCtrlBit = 2;
constexpr int kAltBit = 4;
constexpr int kMetaBit = 8;
constexpr KeyEvent EventOf(std::string_view key, std::string_view code, int modifiers) {
    return {key,
            code,
            (modifiers & kShiftBit) != 0,
            (modifiers & kCtrlBit) != 0,
            (modifiers & kAltBit) != 0,
            (modifiers & kMetaBit) != 0};
}

// What became of an event: the page keeps the browser from acting on a key the program took.
enum class KeyUse {
    kIgnored,     // the browser's (F11, a key with the logo key, a lone modifier, a dead key)
    kTaken,       // queued as key bytes
    kFullScreen,  // Alt+Enter: the page switches between its place and full screen
};

class KeyTranslator {
  public:
    KeyUse Feed(const KeyEvent& event);

    bool KeyWaiting() const { return keys_.Waiting(); }
    // The oldest queued key byte; KeyWaiting() must be true.
    uint8_t PopKey() { return keys_.Pop(); }

    // True once after a Ctrl-Break (Ctrl-C or Ctrl-Pause) was translated.
    bool TakeCtrlBreak() { return keys_.TakeCtrlBreak(); }

  private:
    keys::KeyQueue keys_;
};

}  // namespace corvo::web
