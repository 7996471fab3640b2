// The window's keyboard: SDL key and text events in, PC key bytes out. Keys that type a
// character arrive through the text events (so the keyboard layout applies) and become code
// page 437; control, editing, cursor and function keys and Alt combinations come from the key
// events as the BIOS gives them (an extended key as 0 and its scan code). Pure: fed events.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "hosts/text/key_queue.h"

namespace corvo::window {

// True for the keys that switch between a window and full screen: Alt+Enter and F11.
bool IsFullScreenToggle(const SDL_KeyboardEvent& key);

class KeyTranslator {
  public:
    // Takes one event; events other than key presses and releases and text are ignored.
    void Feed(const SDL_Event& event);

    bool KeyWaiting() const { return keys_.Waiting(); }
    // The oldest queued key byte; KeyWaiting() must be true.
    uint8_t PopKey() { return keys_.Pop(); }

    // True once after a Ctrl-Break (Ctrl-C or Ctrl-Pause) was translated.
    bool TakeCtrlBreak() { return keys_.TakeCtrlBreak(); }

  private:
    void KeyDown(const SDL_Keysym& key);
    void Text(const char* text);

    keys::KeyQueue keys_;
    // A key press that became a key byte here may also bring a text event (Alt+x does on X11):
    // that text is dropped. The key's release or any later key press ends the drop.
    bool dropNextText_ = false;
};

}  // namespace corvo::window
