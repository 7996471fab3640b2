// The keyboard decoder: terminal input bytes in, PC key bytes out. Escape sequences for the
// cursor, editing and function keys, alone or with Shift, Ctrl or Alt, and Alt with a letter or
// digit (Esc and the key in one burst), become 0 and the PC's scan code; UTF-8 becomes code page
// 437; a lone Esc is told from the start of a sequence by a short timeout. Control strings (DCS,
// OSC, APC, PM, SOS: a terminal's late answers, a pasted title) are swallowed whole, never taken
// as keys. Pure: fed bytes and times.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hosts/text/key_queue.h"

namespace corvo::terminal {

class KeyDecoder {
  public:
    // An Esc with nothing after it for this long is the Esc key itself.
    static constexpr uint64_t kEscapeTimeoutNs = 50'000'000;
    // A control string that has not ended this long after it began is dropped.
    static constexpr uint64_t kStringTimeoutNs = 500'000'000;

    // Decodes one byte that arrived at nowNs.
    void Feed(uint8_t byte, uint64_t nowNs);
    void Feed(std::string_view bytes, uint64_t nowNs);

    // Resolves input left incomplete once its deadline passed: a lone Esc becomes the Esc key,
    // Esc O becomes Alt+O (and Esc [, Esc P, Esc ] ... Alt with that key), a cut-off sequence,
    // character or control string is dropped.
    void Timeout(uint64_t nowNs);

    // True while an incomplete sequence waits; DeadlineNs() is when Timeout settles it.
    bool Pending() const { return !pending_.empty(); }
    uint64_t DeadlineNs() const;

    bool KeyWaiting() const { return keys_.Waiting(); }
    // The oldest queued key byte; KeyWaiting() must be true.
    uint8_t PopKey() { return keys_.Pop(); }

    // True once after a Ctrl-C was decoded.
    bool TakeCtrlBreak() { return keys_.TakeCtrlBreak(); }

  private:
    enum class State {
        kGround,
        kEscape,
        kCsi,
        kSs3,
        kLinuxFunction,
        kSkipSequence,
        kUtf8,
        kString,        // a control string's text, after Esc and its introducer
        kStringEscape,  // an Esc inside it: ST when a backslash follows
    };

    void Ground(uint8_t byte);
    void FinishCsi(uint8_t finalByte);
    void FinishSs3(uint8_t finalByte);
    void FinishUtf8();
    void Reset();

    State state_ = State::kGround;
    std::string pending_;  // bytes of the sequence or character being decoded
    int utf8Needed_ = 0;
    uint64_t lastByteNs_ = 0;
    uint64_t stringStartNs_ = 0;
    std::size_t stringBytes_ = 0;  // the text of the control string so far
    keys::KeyQueue keys_;
};

}  // namespace corvo::terminal
