// The keyboard buffer of a realization that translates its own key events: PC key bytes in the
// order typed (an extended key as 0 and its scan code), and the mark of a Ctrl-Break keystroke.
// The terminal's key decoder and the window's and the browser tab's key translations fill one
// each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

#include "platform/key_codes.h"

namespace corvo::keys {

class KeyQueue {
  public:
    void Push(uint8_t byte) { bytes_.push_back(byte); }
    void PushExtended(uint8_t scanCode) {
        bytes_.push_back(keycodes::kExtended);
        bytes_.push_back(scanCode);
    }
    bool Waiting() const { return !bytes_.empty(); }
    std::size_t Size() const { return bytes_.size(); }
    // The oldest byte; Waiting() must be true.
    uint8_t Pop() {
        const uint8_t byte = bytes_.front();
        bytes_.pop_front();
        return byte;
    }

    void MarkCtrlBreak() { ctrlBreak_ = true; }
    // True once after a Ctrl-Break was marked.
    bool TakeCtrlBreak() { return std::exchange(ctrlBreak_, false); }

  private:
    std::deque<uint8_t> bytes_;
    bool ctrlBreak_ = false;
};

}  // namespace corvo::keys
