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
// A control string longer than this is no terminal's answer: the rest of it is taken as keys.
constexpr std::size_t kMaxStringBytes = 4096;

constexpr uint8_t kBell = 7;

// The bytes after Esc that open a control string (DCS, OSC, APC, PM and SOS): a terminal's
// reports, titles and the like, which run until ST or BEL.
bool IsStringIntroducer(uint8_t byte) {
    return byte == 'P' || byte == ']' || byte == '_' || byte == '^' || byte == 'X';
}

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

// The parameters of a key sequence: a key number and a modifier, each of digits, split by a
// semicolon ("1;5", "15;2", "3", or none).
struct Parameters {
    int number = -1;    // -1 when empty
    int modifier = 1;   // 1 + the sum of Shift 1, Alt 2, Ctrl 4 (and Meta 8)
    bool valid = true;  // false for more than two, private or intermediate bytes
};

Parameters ReadParameters(std::string_view text) {
    Parameters parameters;
    int values[2] = {-1, -1};
    int count = 0;
    for (char c : text) {
        if (c == ';') {
            if (++count > 1) return {.valid = false};
        } else if (c >= '0' && c <= '9') {
            int& value = values[count];
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > 9999) return {.valid = false};
        } else {
            return {.valid = false};
        }
    }
    parameters.number = values[0];
    if (values[1] >= 0) parameters.modifier = values[1];
    if (parameters.modifier < 1) parameters.valid = false;
    return parameters;
}

// The modifiers of an xterm modifier parameter; nullopt for Meta and any value beyond the
// three keys the PC has.
std::optional<Modifiers> ModifiersOf(int modifier) {
    const int bits = modifier - 1;
    if (bits < 0 || bits > 7) return std::nullopt;
    return Modifiers{.shift = (bits & 1) != 0, .ctrl = (bits & 4) != 0, .alt = (bits & 2) != 0};
}

// The scan code of the extended key with the modifier parameter, or 0 when there is none.
uint8_t WithModifier(uint8_t plainScanCode, int modifier) {
    if (plainScanCode == 0) return 0;
    const std::optional<Modifiers> modifiers = ModifiersOf(modifier);
    return modifiers ? ModifiedScanCode(plainScanCode, *modifiers) : 0;
}

// rxvt sends Shift and an arrow as ESC [ a..d, Ctrl and an arrow as ESC O a..d.
uint8_t RxvtArrow(uint8_t finalByte) {
    return finalByte >= 'a' && finalByte <= 'd' ? LetterKey(finalByte - 'a' + 'A') : 0;
}

constexpr int kShiftModifier = 2;
constexpr int kCtrlModifier = 5;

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
            } else if (IsStringIntroducer(byte)) {
                pending_.push_back(static_cast<char>(byte));
                state_ = State::kString;
                stringStartNs_ = nowNs;
                stringBytes_ = 0;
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
        case State::kString:
            // A control string's text is no key: it ends with ST (Esc \) or BEL, and one that
            // runs on past kMaxStringBytes is given up.
            if (byte == kBell) {
                Reset();
            } else if (byte == kEsc) {
                state_ = State::kStringEscape;
            } else if (++stringBytes_ > kMaxStringBytes) {
                Reset();
            }
            break;
        case State::kStringEscape:
            if (byte == '\\') {
                Reset();  // ST: the string's end
            } else {
                // An Esc inside a string ends it; the Esc starts what comes next.
                Reset();
                pending_.assign(1, static_cast<char>(kEsc));
                state_ = State::kEscape;
                Feed(byte, nowNs);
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
                // Esc [ and a byte that goes on no sequence is Alt+[ and that byte; a broken
                // sequence is dropped, and the byte decoded on its own.
                if (pending_.size() == 2) keys_.PushExtended(AltScanCode('['));
                Reset();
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

uint64_t KeyDecoder::DeadlineNs() const {
    // Once a control string has text it may take longer than a key's burst to arrive whole.
    if (state_ == State::kString && stringBytes_ > 0) {
        return stringStartNs_ + kStringTimeoutNs;
    }
    return lastByteNs_ + kEscapeTimeoutNs;
}

void KeyDecoder::Timeout(uint64_t nowNs) {
    if (!Pending() || nowNs < DeadlineNs()) return;
    if (state_ == State::kEscape || state_ == State::kStringEscape) keys_.Push(kEsc);
    // Esc and a byte that starts a sequence or string, with nothing after it, is Alt and that
    // key: Esc O is Alt+O, Esc [ is Alt+[, Esc ] is Alt+].
    const bool introducerAlone =
        state_ == State::kString ? stringBytes_ == 0 : pending_.size() == 2;
    if ((state_ == State::kSs3 || state_ == State::kCsi || state_ == State::kString) &&
        introducerAlone) {
        keys_.PushExtended(AltScanCode(static_cast<uint8_t>(pending_[1])));
    }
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
    const Parameters parameters = ReadParameters(std::string_view(pending_).substr(2));
    const int number = parameters.number;
    uint8_t scanCode = 0;
    if (!parameters.valid) {
        Reset();  // private or intermediate bytes belong to no key
        return;
    }
    if (finalByte == '~') {
        if (number > 0) scanCode = WithModifier(TildeKey(number), parameters.modifier);
    } else if (finalByte == '^' || finalByte == '@') {
        // rxvt's Ctrl (^) and Ctrl+Shift (@) forms of the tilde keys: Ctrl wins over Shift.
        if (number > 0 && parameters.modifier == 1) {
            scanCode = WithModifier(TildeKey(number), kCtrlModifier);
        }
    } else if (number == -1 || number == 1) {
        if (finalByte == 'Z') {
            // Shift+Tab; Ctrl or Alt with it has no code of its own on the PC.
            const int modifier = parameters.modifier;
            if (modifier == 1 || modifier == kShiftModifier) scanCode = kScanShiftTab;
        } else if (const uint8_t arrow = RxvtArrow(finalByte); arrow != 0) {
            if (parameters.modifier == 1) scanCode = WithModifier(arrow, kShiftModifier);
        } else {
            scanCode = WithModifier(LetterKey(finalByte), parameters.modifier);
        }
    }
    if (scanCode != 0) keys_.PushExtended(scanCode);
    Reset();
}

void KeyDecoder::FinishSs3(uint8_t finalByte) {
    // The digits between O and the letter are the modifier alone (ESC O 5 C, ESC O 2 P).
    const Parameters parameters = ReadParameters(std::string_view(pending_).substr(2));
    const int modifier = parameters.number > 0 ? parameters.number : 1;
    if (finalByte == 'M') {
        if (modifier == 1) keys_.Push(kEnter);  // the keypad's Enter
    } else if (const uint8_t arrow = RxvtArrow(finalByte); arrow != 0) {
        if (modifier == 1) keys_.PushExtended(WithModifier(arrow, kCtrlModifier));
    } else if (const uint8_t scanCode = WithModifier(LetterKey(finalByte), modifier);
               scanCode != 0) {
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
    stringBytes_ = 0;
}

}  // namespace corvo::terminal
