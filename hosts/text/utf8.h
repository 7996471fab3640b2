// The one UTF-8 decoder: the key decoder reads typed characters through it and the art converter
// its sources. Only well-formed sequences decode: no overlong forms, no surrogates, nothing
// above U+10FFFF, every byte after the lead a continuation byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvo::utf8 {

// The length of the sequence that `lead` starts: 1 for ASCII, 2 to 4, or 0 when no well-formed
// sequence starts with it (a continuation byte, C0, C1 and F5-FF).
constexpr int SequenceLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The character that `sequence`, exactly one whole sequence, encodes; nothing when it is not
// well formed.
constexpr std::optional<char32_t> Decode(std::string_view sequence) {
    // The least character each length may encode; below it the form is overlong.
    constexpr std::array<uint32_t, 5> kLeast = {0, 0, 0x80, 0x800, 0x10000};
    if (sequence.empty()) return std::nullopt;
    const auto lead = static_cast<uint8_t>(sequence[0]);
    const int length = SequenceLength(lead);
    if (length == 0 || sequence.size() != static_cast<std::size_t>(length)) return std::nullopt;
    if (length == 1) return lead;
    uint32_t code = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(sequence[static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < kLeast[static_cast<std::size_t>(length)] || (code >= 0xD800 && code <= 0xDFFF) ||
        code > 0x10FFFF) {
        return std::nullopt;
    }
    return static_cast<char32_t>(code);
}

}  // namespace corvo::utf8
