// The PC's keyboard buffer as the realizations fill it: key bytes in the order they came, an
// extended key as 0 and its scan code, and the Ctrl-Break that a Ctrl-C or Ctrl-Pause raised.
// The terminal's key decoder and the window's key translator both queue their keys here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

#include "platform/key_codes.h"

namespace corvo {

class KeyQueue {
  public:
    void Push(uint8_t key) { keys_.push_back(key); }
    void PushExtended(uint8_t scanCode) {
        keys_.push_back(keycodes::kExtended);
        keys_.push_back(scanCode);
    }

    bool Waiting() const { return !keys_.empty(); }
    std::size_t Size() const { return keys_.size(); }
    // The oldest key byte; Waiting() must be true.
    uint8_t Pop() {
        const uint8_t key = keys_.front();
        keys_.pop_front();
        return key;
    }

    void RaiseCtrlBreak() { ctrlBreak_ = true; }
    // True once after a Ctrl-Break was raised.
    bool TakeCtrlBreak() { return std::exchange(ctrlBreak_, false); }

  private:
    std::deque<uint8_t> keys_;
    bool ctrlBreak_ = false;
};

}  // namespace corvo
