// A console bitmap font in PSF format (version 1 or 2, gzip-compressed or not) with its Unicode
// table, so a glyph can be found by the character it draws whatever the font's own order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvo::art {

struct PsfFont {
    int width = 0;   // pixels
    int height = 0;  // pixels
    int bytesPerRow = 0;
    std::vector<std::vector<uint8_t>> glyphs;  // height rows of bytesPerRow bytes each
    std::map<char32_t, int> glyphOfCharacter;

    // Is pixel (x, y) of glyph `index` set?
    bool Pixel(int index, int x, int y) const {
        return (glyphs[index][y * bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
    }
};

// Reads the font at `path`; on failure returns false and says why in `error`.
bool LoadPsfFont(const std::string& path, PsfFont& font, std::string& error);

}  // namespace corvo::art
