// The keyboard decoder: a small state machine over the xterm, rxvt and Linux console key
// sequences and UTF-8, queuing PC key bytes in the order the keys were typed.
#include "hosts/terminal/key_decoder.h"

#include <optional>
#include <utility>

#include "hosts/text/cp437.h"
#include "hosts/text/utf8.h"
#include "platform/key_codes.h"

namespace corvo::terminal {

using namespace keycodes;

namespace {

// Longer parameter runs than this are no key; the rest of such a sequence is skipped.
constexpr std::size_t kMaxSequenceBytes = 16;

bool IsParameter(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// The scan code of a key that ends in a letter (ESC [ A, ESC O P, ...), or 0 for none.
uint8_t LetterKey(uint8_t finalByte) {
    switch (finalByte) {
        case 'A':
            return kScanUp;
        case 'B':
            return kScanDown;
        case 'C':
            return kScanRight;
        case 'D':
            return kScanLeft;
        case 'H':
            return kScanHome;
        case 'F':
            return kScanEnd;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return kScanFunction[finalByte - 'P'];
        default:
            return 0;
    }
}

// The scan code of a key sent as ESC [ number ~, or 0 for none.
uint8_t TildeKey(int number) {
    switch (number) {
        case 1:
        case 7:
            return kScanHome;
        case 2:
            return kScanInsert;
        case 3:
            return kScanDelete;
        case 4:
        case 8:
            return kScanEnd;
        case 5:
            return kScanPageUp;
        case 6:
            return kScanPageDown;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return kScanFunction[number - 11];
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return kScanFunction[5 + number - 17];
        case 23:
        case 24:
            return kScanFunction[10 + number - 23];
        default:
            return 0;
    }
}

// Reads the parameters of a sequence: digits and semicolons only. Returns the first number
// (-1 when it is empty), or -2 when the parameters hold anything else (private or intermediate
// bytes, which belong to no key).
int FirstParameter(std::string_view parameters) {
    int first = -1;
    bool inFirst = true;
    for (char c : parameters) {
        if (c == ';') {
            inFirst = false;
        } else if (c >= '0' && c <= '9') {
            if (inFirst) first = (first < 0 ? 0 : first) * 10 + (c - '0');
            if (first > 9999) return -2;
        } else {
            return -2;
        }
    }
    return first;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, uint64_t nowNs) {
    for (char c : bytes) Feed(static_cast<uint8_t>(c), nowNs);
}

void KeyDecoder::Feed(uint8_t byte, uint64_t nowNs) {
    Timeout(nowNs);
    lastByteNs_ = nowNs;
    switch (state_) {
        case State::kGround:
            Ground(byte);
            break;
        case State::kEscape:
            if (byte == '[') {
                pending_.push_back(static_cast<char>(byte));
                state_ = State::kCsi;
            } else if (byte == 'O') {
                pending_.push_back(static_cast<char>(byte));
                state_ = State::kSs3;
            } else if (const uint8_t altScanCode = AltScanCode(byte); altScanCode != 0) {
                // A terminal sends Alt and a key as Esc and the key in one burst.
                keys_.PushExtended(altScanCode);
                Reset();
            } else {
                // Esc followed by a byte that starts no sequence: the Esc key, then that key.
                keys_.Push(kEsc);
                Reset();
                Ground(byte);
            }
            break;
        case State::kCsi:
            if (byte == '[' && pending_.size() == 2) {
                state_ = State::kLinuxFunction;  // ESC [ [ A .. E: F1-F5 on the Linux console
            } else if (IsParameter(byte)) {
                pending_.push_back(static_cast<char>(byte));
                if (pending_.size() > kMaxSequenceBytes) state_ = State::kSkipSequence;
            } else if (IsFinal(byte)) {
                FinishCsi(byte);
            } else {
                Reset();  // a broken sequence: dropped, and the byte decoded on its own
                Ground(byte);
            }
            break;
        case State::kSs3:
            if (byte >= '0' && byte <= '9') {
                pending_.push_back(static_cast<char>(byte));  // a modifier: ESC O 5 C
                if (pending_.size() > kMaxSequenceBytes) state_ = State::kSkipSequence;
            } else if (IsFinal(byte)) {
                FinishSs3(byte);
            } else {
                if (pending_.size() == 2) keys_.PushExtended(AltScanCode('O'));
                Reset();
                Ground(byte);
            }
            break;
        case State::kLinuxFunction:
            if (byte >= 'A' && byte <= 'E') {
                keys_.PushExtended(kScanFunction[byte - 'A']);
                Reset();
            } else if (IsParameter(byte) || IsFinal(byte)) {
                Reset();
            } else {
                Reset();
                Ground(byte);
            }
            break;
        case State::kSkipSequence:
            if (IsFinal(byte)) {
                Reset();
            } else if (!IsParameter(byte)) {
                Reset();
                Ground(byte);
            }
            break;
        case State::kUtf8:
            if (byte >= 0x80 && byte <= 0xBF) {
                pending_.push_back(static_cast<char>(byte));
                if (--utf8Needed_ == 0) FinishUtf8();
            } else {
                Reset();  // a cut-off character is dropped
                Ground(byte);
            }
            break;
    }
}

void KeyDecoder::Timeout(uint64_t nowNs) {
    if (!Pending() || nowNs < DeadlineNs()) return;
    if (state_ == State::kEscape) keys_.Push(kEsc);
    // Esc O with nothing after it is no SS3 key but Alt and O.
    if (state_ == State::kSs3 && pending_.size() == 2) keys_.PushExtended(AltScanCode('O'));
    Reset();
}

void KeyDecoder::Ground(uint8_t byte) {
    if (byte == kEsc) {
        pending_.assign(1, static_cast<char>(byte));
        state_ = State::kEscape;
    } else if (byte >= 0x80) {
        const int length = utf8::SequenceLength(byte);
        if (length == 0) return;  // no UTF-8 character starts with this byte
        utf8Needed_ = length - 1;
        pending_.assign(1, static_cast<char>(byte));
        state_ = State::kUtf8;
    } else if (byte == 127 || byte == kBackspace) {
        keys_.Push(kBackspace);
    } else if (byte == 0) {
        keys_.PushExtended(kScanCtrlAt);
    } else {
        if (byte == kCtrlC) keys_.MarkCtrlBreak();
        keys_.Push(byte);
    }
}

void KeyDecoder::FinishCsi(uint8_t finalByte) {
    const int number = FirstParameter(std::string_view(pending_).substr(2));
    uint8_t scanCode = 0;
    if (finalByte == '~') {
        if (number > 0) scanCode = TildeKey(number);
    } else if (number == -1 || number == 1) {
        scanCode = finalByte == 'Z' ? kScanShiftTab : LetterKey(finalByte);
    }
    if (scanCode != 0) keys_.PushExtended(scanCode);
    Reset();
}

void KeyDecoder::FinishSs3(uint8_t finalByte) {
    if (finalByte == 'M') {
        keys_.Push(kEnter);  // Enter on the keypad in application mode
    } else if (const uint8_t scanCode = LetterKey(finalByte); scanCode != 0) {
        keys_.PushExtended(scanCode);
    }
    Reset();
}

void KeyDecoder::FinishUtf8() {
    if (const std::optional<char32_t> code = utf8::Decode(pending_)) {
        const int byte = cp437::ByteFromUnicode(*code);
        if (byte >= 0) keys_.Push(static_cast<uint8_t>(byte));
    }
    Reset();
}

void KeyDecoder::Reset() {
    state_ = State::kGround;
    pending_.clear();
    utf8Needed_ = 0;
}

}  // namespace corvo::terminal
