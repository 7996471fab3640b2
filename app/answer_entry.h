// The answer-entry rules: what one keystroke does to an answer's count, to the echo on screen and
// to the answer file, in the order it happens. ReadAnswer plays these effects on the console and
// the answer file; corvo-read plays them back from a file, so both agree on every keystroke.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/key_codes.h"

namespace corvo {

constexpr int16_t kAnswerCountLimit = 62;  // the count at which an answer ends by itself
constexpr std::string_view kAnswerLineEnd = "\r\n";

// One thing a keystroke does: a character written to the console, a byte appended to the answer
// file, or (Esc) everything recorded so far written out to the file.
struct EntryEffect {
    enum Kind : uint8_t { kEcho, kRecord, kWriteOut };
    Kind kind = kEcho;
    uint8_t byte = 0;
};

// The echo of the key, its record, the write-out of Esc, the first Backspace test's two blanks
// and step back, and the second test's blank and step back with their two recorded bytes.
constexpr int kMaxEntryEffects = 10;

struct Keystroke {
    std::array<EntryEffect, kMaxEntryEffects> effects{};
    uint8_t effectCount = 0;
    bool endsAnswer = false;  // Enter, or the count has reached the limit
    constexpr std::span<const EntryEffect> Effects() const { return {effects.data(), effectCount}; }
};

// The state of one answer: the keystroke count, 0 at the start of every answer.
struct AnswerEntry {
    int16_t count = 0;
};

// Counts the key and gives its effects in order. Only Enter and the limit end an answer.
constexpr Keystroke TakeKeystroke(AnswerEntry& entry, uint8_t key) {
    Keystroke keystroke{};
    auto add = [&keystroke](EntryEffect::Kind kind, uint8_t byte) {
        keystroke.effects[keystroke.effectCount++] = {kind, byte};
    };
    ++entry.count;  // the count goes up before any test
    add(EntryEffect::kEcho, key);
    add(EntryEffect::kRecord, key);
    if (key == keycodes::kEsc) add(EntryEffect::kWriteOut, 0);
    // First Backspace test: the echo stepped back over the character before the answer's first
    // column as well; two blanks and a step back leave the cursor where it was.
    if (key == keycodes::kBackspace && entry.count <= 1) {
        add(EntryEffect::kEcho, ' ');
        add(EntryEffect::kEcho, ' ');
        add(EntryEffect::kEcho, keycodes::kBackspace);
    }
    // Second Backspace test, made after the first and not instead of it.
    if (key == keycodes::kBackspace && entry.count != 0) {
        entry.count = static_cast<int16_t>(entry.count - 2);
        add(EntryEffect::kEcho, ' ');
        add(EntryEffect::kEcho, keycodes::kBackspace);
        add(EntryEffect::kRecord, ' ');
        add(EntryEffect::kRecord, keycodes::kBackspace);
    }
    keystroke.endsAnswer = entry.count == kAnswerCountLimit || key == keycodes::kEnter;
    return keystroke;
}

}  // namespace corvo
