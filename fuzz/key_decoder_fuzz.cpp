// Fuzzes the key decoder with terminal bytes and the passing of time interleaved. The input is
// bytes to feed, where 0xFF n lets n milliseconds pass and settles what waits (0xFF 0xFF feeds
// one 0xFF). Checks: every key byte sequence is well formed (0 is always followed at once by a
// known scan code), nothing waits past its deadline, and the keys stay bounded by the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "hosts/terminal/key_decoder.h"
#include "platform/key_codes.h"

namespace {

using corvo::terminal::KeyDecoder;

constexpr uint8_t kTimeMarker = 0xFF;
constexpr uint64_t kNsPerMs = 1'000'000;
constexpr uint64_t kNsBetweenBytes = 1'000;  // bytes of one burst arrive a microsecond apart
constexpr uint8_t kCtrlC = 3;

// The scan codes the decoder may give: those of platform/key_codes.h.
bool KnownScanCode(uint8_t scanCode) {
    namespace kc = corvo::keycodes;
    for (uint8_t known :
         {kc::kScanCtrlAt, kc::kScanShiftTab, kc::kScanHome, kc::kScanUp, kc::kScanPageUp,
          kc::kScanLeft, kc::kScanRight, kc::kScanEnd, kc::kScanDown, kc::kScanPageDown,
          kc::kScanInsert, kc::kScanDelete, kc::kScanAltEsc, kc::kScanAltBackspace,
          kc::kScanAltEnter, kc::kScanAltTab}) {
        if (scanCode == known) return true;
    }
    for (uint8_t known : kc::kScanFunction) {
        if (scanCode == known) return true;
    }
    for (uint8_t known : kc::kScanAltLetter) {
        if (scanCode == known) return true;
    }
    for (uint8_t known : kc::kScanAltDigit) {
        if (scanCode == known) return true;
    }
    for (const kc::AltKey& known : kc::kAltKeys) {
        if (scanCode == known.scanCode) return true;
    }
    for (const kc::ModifiedKey& known : kc::kModifiedKeys) {
        for (uint8_t code : {known.shift, known.ctrl, known.alt}) {
            if (scanCode == code) return true;
        }
    }
    return false;
}

void Require(bool condition) {
    if (!condition) std::abort();
}

struct Checker {
    KeyDecoder decoder;
    uint64_t nowNs = 0;
    std::size_t bytesFed = 0;
    std::size_t keysOut = 0;
    bool plainCtrlCSinceTake = false;

    // Takes every queued key: an extended key's two bytes are queued together.
    void Drain() {
        while (decoder.KeyWaiting()) {
            const uint8_t key = decoder.PopKey();
            ++keysOut;
            if (key == 0) {
                Require(decoder.KeyWaiting());
                const uint8_t scanCode = decoder.PopKey();
                ++keysOut;
                Require(KnownScanCode(scanCode));
            } else if (key == kCtrlC) {
                plainCtrlCSinceTake = true;
            }
        }
        // A Ctrl-Break is only ever reported for a Ctrl-C key.
        if (decoder.TakeCtrlBreak()) Require(plainCtrlCSinceTake);
        plainCtrlCSinceTake = false;
        // Each byte in gives at most two key bytes out (an Esc then a 0 gives three for two).
        Require(keysOut <= 2 * bytesFed);
    }

    void Feed(uint8_t byte) {
        nowNs += kNsBetweenBytes;
        decoder.Feed(byte, nowNs);
        ++bytesFed;
    }

    void Wait(uint64_t ms) {
        nowNs += ms * kNsPerMs;
        decoder.Timeout(nowNs);
        // Nothing waits longer than a control string's time.
        if (ms * kNsPerMs >= KeyDecoder::kStringTimeoutNs) Require(!decoder.Pending());
        if (decoder.Pending()) {
            Require(decoder.DeadlineNs() > nowNs);
            Require(decoder.DeadlineNs() <= nowNs + KeyDecoder::kStringTimeoutNs);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Checker checker;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == kTimeMarker && i + 1 < size) {
            ++i;
            if (data[i] == kTimeMarker) {
                checker.Feed(kTimeMarker);
            } else {
                checker.Wait(data[i]);
                checker.Drain();
            }
        } else {
            checker.Feed(data[i]);
            // Keys are read now and then, as the program reads them between its waits.
            if (i % 7 == 0) checker.Drain();
        }
    }
    checker.Wait(KeyDecoder::kStringTimeoutNs / kNsPerMs);
    checker.Drain();
    return 0;
}
