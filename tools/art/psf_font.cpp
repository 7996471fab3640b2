// Reading PSF1 and PSF2 console fonts through zlib, which also reads uncompressed files.

#include "tools/art/psf_font.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace corvo::art {

namespace {

// Loads a whole font file into memory, recognises its format by the first bytes, and fills a
// PsfFont in two passes: first the glyph bitmaps, then the map from characters to glyph numbers.
// The order matters, because the glyph pass needs the row size and height from the header, and the
// table passes use the number of loaded glyphs as their limit. A font that yields no character
// mapping is rejected.
constexpr std::array<uint8_t, 2> kPsf1Magic = {0x36, 0x04};
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTable = 0x02;
constexpr uint8_t kPsf1ModeSequences = 0x04;
constexpr std::array<uint8_t, 4> kPsf2Magic = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t kPsf2HasTable = 0x01;

bool ReadAll(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = path + ": cannot be opened";
        return false;
    }
    std::array<uint8_t, 16384> chunk{};
    int count = 0;
    // gzread returns 0 at the end of the data and a negative count on error, so the value that
    // ends the loop also decides the result.
    while ((count = gzread(file, chunk.data(), chunk.size())) > 0) {
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + count);
    }
    int zlibError = Z_OK;
    const char* message = count < 0 ? gzerror(file, &zlibError) : nullptr;
    // The message belongs to the open gzFile, so it is copied into error before gzclose releases
    // it.
    if (message != nullptr) error = path + ": " + message;
    gzclose(file);
    return count == 0;
}

// Reads a little-endian value without a bounds check; the caller must know that four bytes exist
// at `at`. The top byte is widened to unsigned first so that its shift does not reach the sign bit
// of int.
uint32_t Le32(const std::vector<uint8_t>& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<uint32_t>(bytes[at + 3]) << 24;
}

bool ReadGlyphs(const std::vector<uint8_t>& bytes, std::size_t offset, std::size_t count,
                PsfFont& font, std::string& error) {
    // For an 8x16 PSF1 font this is 16 bytes, so with offset 4 glyph 1 starts at byte 20, and the
    // table after 256 glyphs at byte 4100.
    const std::size_t size = static_cast<std::size_t>(font.bytesPerRow) * font.height;
    if (offset + count * size > bytes.size()) {
        error = "the font file ends inside its glyphs";
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(offset + i * size);
        font.glyphs.emplace_back(start, start + static_cast<std::ptrdiff_t>(size));
    }
    return true;
}

// PSF1 table: per glyph, 16-bit code points, FFFE before sequences, FFFF at the end.
void ReadPsf1Table(const std::vector<uint8_t>& bytes, std::size_t at, PsfFont& font) {
    int glyph = 0;
    bool inSequence = false;
    const int glyphCount = static_cast<int>(font.glyphs.size());
    for (; at + 1 < bytes.size() && glyph < glyphCount; at += 2) {
        const char32_t value = bytes[at] | bytes[at + 1] << 8;
        if (value == 0xFFFF) {
            ++glyph;
            inSequence = false;
        } else if (value == 0xFFFE) {
            inSequence = true;
        } else if (!inSequence) {
            // emplace keeps an existing entry, so a character listed under several glyphs stays
            // with the first. Code points inside a sequence are skipped, since they describe a
            // combination and not one character.
            font.glyphOfCharacter.emplace(value, glyph);
        }
    }
}

// PSF2 table: per glyph, UTF-8 characters, FE before sequences, FF at the end.
void ReadPsf2Table(const std::vector<uint8_t>& bytes, std::size_t at, PsfFont& font) {
    int glyph = 0;
    bool inSequence = false;
    const int glyphCount = static_cast<int>(font.glyphs.size());
    while (at < bytes.size() && glyph < glyphCount) {
        const uint8_t lead = bytes[at];
        // The two markers are tested before the length is worked out, because both would also pass
        // as the lead of a four-byte character.
        if (lead == 0xFF) {
            ++glyph;
            inSequence = false;
            ++at;
            continue;
        }
        if (lead == 0xFE) {
            inSequence = true;
            ++at;
            continue;
        }
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        // The mask keeps the payload bits of the lead byte. For E2 94 80, extra is 2 and the mask
        // 0x0F, giving 2, then 0x94, then U+2500.
        char32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int i = 1; i <= extra && at + i < bytes.size(); ++i) {
            value = (value << 6) | (bytes[at + i] & 0x3F);
        }
        at += 1 + extra;
        if (!inSequence) font.glyphOfCharacter.emplace(value, glyph);
    }
}

}  // namespace

bool LoadPsfFont(const std::string& path, PsfFont& font, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadAll(path, bytes, error)) return false;
    // Cleared only after the file was read, so a read failure leaves the caller's font as it was,
    // while later failures can leave it partly filled.
    font = PsfFont{};
    if (bytes.size() >= 4 && bytes[0] == kPsf1Magic[0] && bytes[1] == kPsf1Magic[1]) {
        const uint8_t mode = bytes[2];
        font.width = 8;
        font.height = bytes[3];
        font.bytesPerRow = 1;
        const std::size_t count = (mode & kPsf1Mode512) ? 512 : 256;
        if (!ReadGlyphs(bytes, 4, count, font, error)) return false;
        if (mode & (kPsf1ModeHasTable | kPsf1ModeSequences)) {
            ReadPsf1Table(bytes, 4 + count * font.height, font);
        }
    } else if (bytes.size() >= 32 &&
               std::equal(kPsf2Magic.begin(), kPsf2Magic.end(), bytes.begin())) {
        const uint32_t headerSize = Le32(bytes, 8);
        const uint32_t flags = Le32(bytes, 12);
        const uint32_t count = Le32(bytes, 16);
        const uint32_t glyphSize = Le32(bytes, 20);
        font.height = static_cast<int>(Le32(bytes, 24));
        font.width = static_cast<int>(Le32(bytes, 28));
        // Rows are padded to whole bytes: a width of 12 takes 2 bytes, so a height of 24 needs a
        // glyphSize of 48.
        font.bytesPerRow = (font.width + 7) / 8;
        if (font.width <= 0 || font.height <= 0 || count > 65536 ||
            glyphSize != static_cast<uint32_t>(font.bytesPerRow * font.height)) {
            error = path + ": the PSF2 header is inconsistent";
            return false;
        }
        // Glyphs start where the header says it ends, so a header longer than the 32 bytes read
        // here is stepped over.
        if (!ReadGlyphs(bytes, headerSize, count, font, error)) return false;
        if (flags & kPsf2HasTable) ReadPsf2Table(bytes, headerSize + count * glyphSize, font);
    } else {
        error = path + ": not a PSF font";
        return false;
    }
    if (font.glyphOfCharacter.empty()) {
        error = path + ": the font has no Unicode table";
        return false;
    }
    return true;
}

}  // namespace corvo::art
