// The PC keyboard's key codes as the BIOS gives them: the character codes of the control keys and
// the scan codes that follow a 0 for an extended key. The terminal's key decoder and the window's
// key translation both take them from here, so every realization delivers the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace corvo::keycodes {

// Character codes.
constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;  // Ctrl-J, and Ctrl-Enter on the PC
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
// An extended key arrives as this byte and then its scan code.
constexpr uint8_t kExtended = 0;

// Scan codes of the extended keys.
constexpr uint8_t kScanCtrlAt = 3;  // Ctrl-@ and Ctrl-Space
constexpr uint8_t kScanShiftTab = 15;
constexpr uint8_t kScanHome = 71;
constexpr uint8_t kScanUp = 72;
constexpr uint8_t kScanPageUp = 73;
constexpr uint8_t kScanLeft = 75;
constexpr uint8_t kScanRight = 77;
constexpr uint8_t kScanEnd = 79;
constexpr uint8_t kScanDown = 80;
constexpr uint8_t kScanPageDown = 81;
constexpr uint8_t kScanInsert = 82;
constexpr uint8_t kScanDelete = 83;

// F1 to F12: F1-F10 are 59-68, F11 and F12 came later as 133 and 134.
constexpr std::array<uint8_t, 12> kScanFunction = {59, 60, 61, 62, 63,  64,
                                                   65, 66, 67, 68, 133, 134};

// What the PC keyboard gives for an extended key with Shift, Ctrl or Alt held. Alt wins over
// Ctrl and either over Shift, as in the BIOS; 0 where the PC has no code, and such a key is
// dropped. Shift leaves the cursor and editing keys as they are.
struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};
struct ModifiedKey {
    uint8_t plain;
    uint8_t shift;
    uint8_t ctrl;
    uint8_t alt;
};
constexpr std::array<ModifiedKey, 22> kModifiedKeys = {{
    {kScanHome, kScanHome, 119, 151},
    {kScanUp, kScanUp, 141, 152},
    {kScanPageUp, kScanPageUp, 132, 153},
    {kScanLeft, kScanLeft, 115, 155},
    {kScanRight, kScanRight, 116, 157},
    {kScanEnd, kScanEnd, 117, 159},
    {kScanDown, kScanDown, 145, 160},
    {kScanPageDown, kScanPageDown, 118, 161},
    {kScanInsert, kScanInsert, 146, 162},
    {kScanDelete, kScanDelete, 147, 163},
    // F1-F10: Shift 84-93, Ctrl 94-103, Alt 104-113; F11 and F12: 135-140.
    {59, 84, 94, 104},
    {60, 85, 95, 105},
    {61, 86, 96, 106},
    {62, 87, 97, 107},
    {63, 88, 98, 108},
    {64, 89, 99, 109},
    {65, 90, 100, 110},
    {66, 91, 101, 111},
    {67, 92, 102, 112},
    {68, 93, 103, 113},
    {133, 135, 137, 139},
    {134, 136, 138, 140},
}};

// The scan code of the extended key plainScanCode with the modifiers held, or 0 for none.
constexpr uint8_t ModifiedScanCode(uint8_t plainScanCode, Modifiers modifiers) {
    for (const ModifiedKey& key : kModifiedKeys) {
        if (key.plain != plainScanCode) continue;
        if (modifiers.alt) return key.alt;
        if (modifiers.ctrl) return key.ctrl;
        if (modifiers.shift) return key.shift;
        return key.plain;
    }
    return 0;
}

static_assert(ModifiedScanCode(59, {.shift = true}) == 84 &&
              ModifiedScanCode(59, {.ctrl = true}) == 94 &&
              ModifiedScanCode(68, {.alt = true}) == 113 &&
              ModifiedScanCode(kScanLeft, {.ctrl = true}) == 115 &&
              ModifiedScanCode(kScanUp, {.alt = true}) == 152 &&
              ModifiedScanCode(kScanRight, {}) == kScanRight && ModifiedScanCode(15, {}) == 0);

// Alt and a letter, A to Z: the scan code of the letter's key (rows Q..P 16-25, A..L 30-38,
// Z..M 44-50).
constexpr std::array<uint8_t, 26> kScanAltLetter = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A B C D E F G H I J K L M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N O P Q R S T U V W X Y Z
};

// Alt and a key of the top row: 1 to 9 are 120-128, 0 is 129.
constexpr std::array<uint8_t, 10> kScanAltDigit = {129, 120, 121, 122, 123,
                                                   124, 125, 126, 127, 128};

// Alt and the keys that are no letter or digit. The PC gives Alt with Esc, Backspace, Enter and
// the punctuation keys the key's own scan code, Alt with Tab a code of its own.
constexpr uint8_t kScanAltEsc = 1;
constexpr uint8_t kScanAltBackspace = 14;
constexpr uint8_t kScanAltEnter = 28;
constexpr uint8_t kScanAltTab = 165;
constexpr uint8_t kScanAltMinus = 130;
constexpr uint8_t kScanAltEquals = 131;
struct AltKey {
    char plain;    // the character the key types
    char shifted;  // and with Shift, on the US layout
    uint8_t scanCode;
};
constexpr std::array<AltKey, 11> kAltKeys = {{
    {'-', '_', kScanAltMinus},
    {'=', '+', kScanAltEquals},
    {'[', '{', 26},
    {']', '}', 27},
    {';', ':', 39},
    {'\'', '"', 40},
    {'`', '~', 41},
    {'\\', '|', 43},
    {',', '<', 51},
    {'.', '>', 52},
    {'/', '?', 53},
}};
// Shift leaves Alt and a digit as it is: the characters of 0 to 9 with Shift, on the US layout.
constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";

// The scan code that Alt and the character gives (either case of a letter, a key's character
// with or without Shift, and the control codes of Esc, Backspace (8 or 127), Tab and Enter), or
// 0 for none.
constexpr uint8_t AltScanCode(uint8_t character) {
    if (character >= 'a' && character <= 'z') return kScanAltLetter[character - 'a'];
    if (character >= 'A' && character <= 'Z') return kScanAltLetter[character - 'A'];
    if (character >= '0' && character <= '9') return kScanAltDigit[character - '0'];
    if (const std::size_t digit = kShiftedDigits.find(static_cast<char>(character));
        digit != std::string_view::npos) {
        return kScanAltDigit[digit];
    }
    for (const AltKey& key : kAltKeys) {
        if (character == static_cast<uint8_t>(key.plain) ||
            character == static_cast<uint8_t>(key.shifted)) {
            return key.scanCode;
        }
    }
    switch (character) {
        case kEsc:
            return kScanAltEsc;
        case kBackspace:
        case 127:
            return kScanAltBackspace;
        case kTab:
            return kScanAltTab;
        case kEnter:
            return kScanAltEnter;
        default:
            return 0;
    }
}

static_assert(AltScanCode('q') == 16 && AltScanCode('P') == 25 && AltScanCode('a') == 30 &&
              AltScanCode('l') == 38 && AltScanCode('z') == 44 && AltScanCode('M') == 50);
static_assert(AltScanCode('1') == 120 && AltScanCode('0') == 129 && AltScanCode('!') == 120);
static_assert(AltScanCode('[') == 26 && AltScanCode('/') == 53 && AltScanCode('\\') == 43 &&
              AltScanCode(kEnter) == 28 && AltScanCode(127) == 14 && AltScanCode(' ') == 0);

}  // namespace corvo::keycodes
