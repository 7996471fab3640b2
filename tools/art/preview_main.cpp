// corvo-preview: renders an art source to a PNG as a VGA shows it in 80 x 25 text mode, with the
// cells nine dots wide (the line-drawing glyphs C0h-DFh extend into the ninth column).
// Usage: corvo-preview SOURCE.txt OUTPUT.png FONT.psf[.gz]...
// No one console font holds every code page 437 glyph; each glyph comes from the first font
// that has it.

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "screen/display.h"
#include "tools/art/art_source.h"
#include "platform/terminal/cp437.h"
#include "tools/art/psf_font.h"

namespace {

using corvo::art::PsfFont;

constexpr int kCellWidth = 9;

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// The sixteen text colours as the VGA shows them: attribute map, then 6-bit DAC values to 8 bits.
std::array<Rgb, 16> TextColours() {
    std::array<Rgb, 16> colours{};
    for (int c = 0; c < 16; ++c) {
        const corvo::DacRegister dac = corvo::kVgaPalette[corvo::kAttributeMap[c]];
        auto eight = [](uint8_t six) { return static_cast<uint8_t>(six * 255 / 63); };
        colours[c] = {eight(dac.red), eight(dac.green), eight(dac.blue)};
    }
    return colours;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * width * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: corvo-preview SOURCE.txt OUTPUT.png FONT.psf[.gz]...\n";
        return 2;
    }
    std::vector<PsfFont> fonts(static_cast<std::size_t>(argc - 3));
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        const char* path = argv[3 + i];
        std::string error;
        if (!corvo::art::LoadPsfFont(path, fonts[i], error)) {
            std::cerr << "corvo-preview: " << error << "\n";
            return 1;
        }
        if (fonts[i].width != 8 || fonts[i].height != fonts[0].height) {
            std::cerr << "corvo-preview: " << path << " is not an 8 x " << fonts[0].height
                      << " font\n";
            return 1;
        }
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        std::cerr << "corvo-preview: " << argv[1] << ": cannot be read\n";
        return 1;
    }
    const auto parsed = corvo::art::ParseArtSource(text.str());
    for (const auto& message : parsed.errors) std::cerr << argv[1] << ": " << message << "\n";
    if (!parsed.errors.empty()) return 1;

    const auto colours = TextColours();
    const int width = corvo::kColumns * kCellWidth;
    const int glyphHeight = fonts[0].height;
    const int height = corvo::kRows * glyphHeight;
    std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    std::set<int> missing;
    for (int row = 0; row < corvo::kRows; ++row) {
        for (int column = 0; column < corvo::kColumns; ++column) {
            const std::size_t cell = (static_cast<std::size_t>(row) * corvo::kColumns + column) * 2;
            const uint8_t code = parsed.image[cell];
            const uint8_t attribute = parsed.image[cell + 1];
            // Bytes 0, 32 and 255 draw nothing whatever the font holds.
            const bool empty = code == 0 || code == ' ' || code == 255;
            const PsfFont* font = nullptr;
            int glyph = -1;
            for (const PsfFont& candidate : fonts) {
                const auto found = candidate.glyphOfCharacter.find(corvo::cp437::kGlyphs[code]);
                if (found != candidate.glyphOfCharacter.end()) {
                    font = &candidate;
                    glyph = found->second;
                    break;
                }
            }
            if (!empty && font == nullptr) missing.insert(code);
            const bool lineGraphics = code >= 0xC0 && code <= 0xDF;
            for (int y = 0; y < glyphHeight; ++y) {
                for (int x = 0; x < kCellWidth; ++x) {
                    const int dotX = x < 8 ? x : (lineGraphics ? 7 : -1);
                    const bool on =
                        !empty && font != nullptr && dotX >= 0 && font->Pixel(glyph, dotX, y);
                    const Rgb& colour = colours[on ? attribute & 0x0F : (attribute >> 4) & 0x07];
                    const std::size_t at =
                        ((static_cast<std::size_t>(row) * glyphHeight + y) * width +
                         column * kCellWidth + x) *
                        3;
                    rgb[at] = colour.red;
                    rgb[at + 1] = colour.green;
                    rgb[at + 2] = colour.blue;
                }
            }
        }
    }
    for (const int code : missing) {
        std::cerr << "corvo-preview: no font has a glyph for byte " << code
                  << "; its cells are drawn empty\n";
    }
    if (!WritePng(argv[2], width, height, rgb)) {
        std::cerr << "corvo-preview: " << argv[2] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
