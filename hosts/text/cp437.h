// Code page 437, the PC's character set, as Unicode: the glyph of every byte for drawing (the
// control range shows its symbols, 0 and 32 show blank), its UTF-8 form, and the way back from
// a typed Unicode character to its byte.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace corvo::cp437 {

// The glyph of each byte, sixteen to a row.
// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
    U' ',  U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶',  U'§',  U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    U' ',  U'!',  U'"',  U'#',  U'$',  U'%',  U'&',  U'\'', U'(',  U')',  U'*',  U'+',  U',',  U'-',  U'.',  U'/',
    U'0',  U'1',  U'2',  U'3',  U'4',  U'5',  U'6',  U'7',  U'8',  U'9',  U':',  U';',  U'<',  U'=',  U'>',  U'?',
    U'@',  U'A',  U'B',  U'C',  U'D',  U'E',  U'F',  U'G',  U'H',  U'I',  U'J',  U'K',  U'L',  U'M',  U'N',  U'O',
    U'P',  U'Q',  U'R',  U'S',  U'T',  U'U',  U'V',  U'W',  U'X',  U'Y',  U'Z',  U'[',  U'\\', U']',  U'^',  U'_',
    U'`',  U'a',  U'b',  U'c',  U'd',  U'e',  U'f',  U'g',  U'h',  U'i',  U'j',  U'k',  U'l',  U'm',  U'n',  U'o',
    U'p',  U'q',  U'r',  U's',  U't',  U'u',  U'v',  U'w',  U'x',  U'y',  U'z',  U'{',  U'|',  U'}',  U'~',  U'⌂',
    U'Ç',  U'ü',  U'é',  U'â',  U'ä',  U'à',  U'å',  U'ç',  U'ê',  U'ë',  U'è',  U'ï',  U'î',  U'ì',  U'Ä',  U'Å',
    U'É',  U'æ',  U'Æ',  U'ô',  U'ö',  U'ò',  U'û',  U'ù',  U'ÿ',  U'Ö',  U'Ü',  U'¢',  U'£',  U'¥',  U'₧', U'ƒ',
    U'á',  U'í',  U'ó',  U'ú',  U'ñ',  U'Ñ',  U'ª',  U'º',  U'¿',  U'⌐', U'¬',  U'½',  U'¼',  U'¡',  U'«',  U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α',  U'ß',  U'Γ',  U'π',  U'Σ',  U'σ',  U'µ',  U'τ',  U'Φ',  U'Θ',  U'Ω',  U'δ',  U'∞', U'φ',  U'ε',  U'∩',
    U'≡', U'±',  U'≥', U'≤', U'⌠', U'⌡', U'÷',  U'≈', U'°',  U'∙', U'·',  U'√', U'ⁿ', U'²',  U'■', U'\u00A0',
};
// clang-format on
static_assert(kGlyphs.size() == 256);

// A glyph's UTF-8 bytes.
struct Utf8Glyph {
    std::array<char, 4> bytes{};
    uint8_t length = 0;
    constexpr std::string_view View() const { return {bytes.data(), length}; }
};

constexpr Utf8Glyph EncodeUtf8(char32_t c) {
    Utf8Glyph glyph{};
    auto put = [&glyph](uint32_t byte) { glyph.bytes[glyph.length++] = static_cast<char>(byte); };
    const auto code = static_cast<uint32_t>(c);
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        put(0xC0 | (code >> 6));
        put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        put(0xE0 | (code >> 12));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    } else {
        put(0xF0 | (code >> 18));
        put(0x80 | ((code >> 12) & 0x3F));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    }
    return glyph;
}

constexpr std::array<Utf8Glyph, 256> MakeUtf8Glyphs() {
    std::array<Utf8Glyph, 256> glyphs{};
    for (int i = 0; i < 256; ++i) glyphs[i] = EncodeUtf8(kGlyphs[i]);
    return glyphs;
}

// The UTF-8 form of each byte's glyph, for drawing.
constexpr std::array<Utf8Glyph, 256> kUtf8Glyphs = MakeUtf8Glyphs();

// Bytes whose glyph has no foreground dot at all (0, 32 and 255): such a cell shows only its
// background, in any foreground colour and whether it blinks or not.
constexpr bool IsBlankGlyph(uint8_t code) { return code == 0 || code == ' ' || code == 255; }

// The byte whose glyph is the character, or -1 when code page 437 has none. A space is 32 (not
// the blank shown for 0), and the control range is reached only through its symbols.
constexpr int ByteFromUnicode(char32_t c) {
    if (c == U' ') return 32;
    for (int i = 1; i < 256; ++i) {
        if (kGlyphs[i] == c) return i;
    }
    return -1;
}

}  // namespace corvo::cp437
