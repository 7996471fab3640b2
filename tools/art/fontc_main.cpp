// corvo-fontc: writes the VGA 8 x 16 glyphs of code page 437 as a constant table in C++ source,
// taken from console fonts in PSF format, so the program carries its font and reads none.
// Usage: corvo-fontc OUTPUT.cpp FONT.psf[.gz]...
// No one console font holds every code page 437 glyph; each glyph comes from the first font
// that has it. A glyph that no font has fails the build.

#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/raster/vga_font.h"
#include "hosts/text/cp437.h"
#include "tools/art/psf_font.h"

namespace {

using corvo::art::PsfFont;

using corvo::raster::kGlyphRows;

// The blank glyphs draw nothing whatever a font holds.
bool DrawsNothing(int code) { return corvo::cp437::IsBlankGlyph(static_cast<uint8_t>(code)); }

// The console fonts file the two pointers 10h and 11h under the triangles that Unicode also
// gives them; a glyph is looked up under these when a font lacks its usual character.
struct Alternate {
    int code = 0;
    char32_t character = 0;
};
constexpr std::array<Alternate, 2> kAlternates = {{{0x10, U'\u25B6'}, {0x11, U'\u25C0'}}};

// The font's glyph index for the byte, or -1.
int FindGlyph(const PsfFont& font, int code) {
    auto found = font.glyphOfCharacter.find(corvo::cp437::kGlyphs[code]);
    for (const Alternate& alternate : kAlternates) {
        if (found == font.glyphOfCharacter.end() && alternate.code == code) {
            found = font.glyphOfCharacter.find(alternate.character);
        }
    }
    return found == font.glyphOfCharacter.end() ? -1 : found->second;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: corvo-fontc OUTPUT.cpp FONT.psf[.gz]...\n";
        return 2;
    }
    std::vector<PsfFont> fonts(static_cast<std::size_t>(argc - 2));
    std::string sources;
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        const std::string path = argv[2 + i];
        std::string error;
        if (!corvo::art::LoadPsfFont(path, fonts[i], error)) {
            std::cerr << "corvo-fontc: " << error << "\n";
            return 1;
        }
        if (fonts[i].width != 8 || fonts[i].height != kGlyphRows) {
            std::cerr << "corvo-fontc: " << path << " is not an 8 x 16 font\n";
            return 1;
        }
        const std::size_t slash = path.find_last_of('/');
        sources += (i == 0 ? "" : ", ") + path.substr(slash == std::string::npos ? 0 : slash + 1);
    }

    std::ostringstream out;
    out << "// The VGA 8 x 16 glyphs of code page 437, written by corvo-fontc from " << sources
        << ".\n// Generated at build time: do not edit.\n\n"
        << "#include \"hosts/raster/vga_font.h\"\n\n"
        << "namespace corvo::raster {\n\n"
        << "constexpr VgaFont kVgaFont = {{\n";
    bool complete = true;
    for (int code = 0; code < 256; ++code) {
        const PsfFont* font = nullptr;
        int glyph = -1;
        for (const PsfFont& candidate : fonts) {
            glyph = FindGlyph(candidate, code);
            if (glyph >= 0) {
                font = &candidate;
                break;
            }
        }
        if (font == nullptr && !DrawsNothing(code)) {
            std::cerr << "corvo-fontc: no font has a glyph for byte " << code << "\n";
            complete = false;
        }
        out << "    {{";
        for (int row = 0; row < kGlyphRows; ++row) {
            const int bits = font == nullptr || DrawsNothing(code) ? 0 : font->glyphs[glyph][row];
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", bits);
            out << hex << (row + 1 < kGlyphRows ? ", " : "");
        }
        char comment[16];
        std::snprintf(comment, sizeof comment, "%02Xh", code);
        out << "}},  // " << comment << "\n";
    }
    out << "}};\n\n}  // namespace corvo::raster\n";
    if (!complete) return 1;

    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
        std::cerr << "corvo-fontc: " << argv[1] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
