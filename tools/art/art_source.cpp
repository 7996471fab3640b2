// Reading art sources into screen images, and the rules of the four built-in screens.
// A source that breaks a rule is refused with one message per broken cell range, so the build
// stops on art that would leave the program writing over a picture or onto a wrong colour.

#include "tools/art/art_source.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

#include "platform/terminal/cp437.h"

namespace corvo::art {

namespace {

constexpr int kGridLines = kRows;
constexpr char kGridEdge = '|';

std::string LineError(int lineNumber, const std::string& message) {
    return "line " + std::to_string(lineNumber) + ": " + message;
}

// Decodes one UTF-8 character at `pos`, advancing it; nullopt on a malformed sequence.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<uint8_t>(text[pos]);
    int extra = 0;
    char32_t codePoint = 0;
    if (lead < 0x80) {
        codePoint = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        codePoint = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (pos + extra >= text.size()) return std::nullopt;
    for (int i = 1; i <= extra; ++i) {
        const auto next = static_cast<uint8_t>(text[pos + i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    pos += 1 + extra;
    return codePoint;
}

std::optional<int> HexValue(std::string_view digits) {
    if (digits.empty() || digits.size() > 2) return std::nullopt;
    int value = 0;
    for (const char digit : digits) {
        value *= 16;
        if (digit >= '0' && digit <= '9') {
            value += digit - '0';
        } else if (digit >= 'a' && digit <= 'f') {
            value += digit - 'a' + 10;
        } else if (digit >= 'A' && digit <= 'F') {
            value += digit - 'A' + 10;
        } else {
            return std::nullopt;
        }
    }
    return value;
}

// The cells between the two edge bars of a grid row, or an error message.
std::optional<std::string_view> GridCells(std::string_view line, std::string& error) {
    if (line.size() < 2 || line.front() != kGridEdge || line.back() != kGridEdge) {
        error = "a grid row starts and ends with '|'";
        return std::nullopt;
    }
    return line.substr(1, line.size() - 2);
}

enum class Block { kNone, kGlyphs, kColours };

struct Grids {
    std::vector<std::string_view> glyphRows;
    std::vector<int> glyphLines;
    std::vector<std::string_view> colourRows;
    std::vector<int> colourLines;
};

void ReadGlyphRow(std::string_view cells, int row, int lineNumber, ParseResult& result) {
    std::size_t pos = 0;
    int column = 0;
    while (pos < cells.size()) {
        const auto codePoint = NextCodePoint(cells, pos);
        if (!codePoint) {
            result.errors.push_back(LineError(lineNumber, "malformed UTF-8"));
            return;
        }
        const int code = cp437::ByteFromUnicode(*codePoint);
        if (code < 0) {
            result.errors.push_back(
                LineError(lineNumber, "column " + std::to_string(column + 1) +
                                          ": the character is not a code page 437 glyph"));
            return;
        }
        if (column < kColumns)
            result.image[(row * kColumns + column) * 2] = static_cast<uint8_t>(code);
        ++column;
    }
    if (column != kColumns) {
        result.errors.push_back(
            LineError(lineNumber, "glyph row has " + std::to_string(column) + " cells, not 80"));
    }
}

void ReadColourRow(std::string_view cells, int row, int lineNumber,
                   const std::map<char, uint8_t>& legend, ParseResult& result) {
    if (cells.size() != kColumns) {
        result.errors.push_back(LineError(
            lineNumber, "colour row has " + std::to_string(cells.size()) + " cells, not 80"));
        return;
    }
    for (int column = 0; column < kColumns; ++column) {
        const auto found = legend.find(cells[column]);
        if (found == legend.end()) {
            result.errors.push_back(LineError(
                lineNumber, "column " + std::to_string(column + 1) + ": colour key '" +
                                std::string(1, cells[column]) + "' is not in the legend"));
            return;
        }
        result.image[(row * kColumns + column) * 2 + 1] = found->second;
    }
}

// --- Rules -------------------------------------------------------------------------------------

constexpr uint8_t kBlank = ' ';
constexpr uint8_t kFullBlock = 219;
constexpr uint8_t kLowerHalf = 220;
constexpr uint8_t kUpperHalf = 223;
constexpr uint8_t kLightShade = 176;
constexpr uint8_t kMediumShade = 177;
constexpr uint8_t kDarkShade = 178;
constexpr uint8_t kSmallSquare = 254;
constexpr std::string_view kArtistTag = "cv";
constexpr std::string_view kGroupTag = "/Corvo";

std::string Hex(uint8_t value) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    return std::string{kDigits[value >> 4], kDigits[value & 15]} + "h";
}

class Rules {
  public:
    explicit Rules(const ScreenImage& image) : image_(image) {}

    std::vector<std::string> Errors() && { return std::move(errors_); }

    uint8_t Glyph(int row, int column) const {
        return image_[((row - 1) * kColumns + column - 1) * 2];
    }
    uint8_t Attribute(int row, int column) const {
        return image_[((row - 1) * kColumns + column - 1) * 2 + 1];
    }
    std::string Text(int row, int first, int last) const {
        std::string text;
        for (int column = first; column <= last; ++column) {
            text += static_cast<char>(Glyph(row, column));
        }
        return text;
    }

    // `text` from (row, column) on, every cell in `attribute`.
    void Text(int row, int column, std::string_view text, uint8_t attribute) {
        const int last = column + static_cast<int>(text.size()) - 1;
        if (Text(row, column, last) != text) {
            Fail(row, column, "does not read \"" + std::string(text) + "\"");
        }
        Attribute(row, column, last, attribute);
    }

    void Attribute(int row, int first, int last, uint8_t attribute) {
        for (int column = first; column <= last; ++column) {
            if (Attribute(row, column) != attribute) {
                Fail(row, column,
                     "has attribute " + Hex(Attribute(row, column)) + ", not " + Hex(attribute));
                return;
            }
        }
    }

    // Columns first..last of the row all hold `glyph` in `attribute`.
    void Fill(int row, int first, int last, uint8_t glyph, uint8_t attribute) {
        for (int column = first; column <= last; ++column) {
            if (Glyph(row, column) != glyph) {
                Fail(row, column,
                     "holds glyph " + std::to_string(Glyph(row, column)) + ", not " +
                         std::to_string(glyph));
                return;
            }
        }
        Attribute(row, first, last, attribute);
    }

    // Nothing shows: blanks on a black background, not blinking.
    void Blank(int row, int first = 1, int last = kColumns) {
        for (int column = first; column <= last; ++column) {
            if (Glyph(row, column) != kBlank || (Attribute(row, column) & 0xF0) != 0) {
                Fail(row, column, "is not blank on black");
                return;
            }
        }
    }

    void BlankRows(std::initializer_list<int> rows) {
        for (const int row : rows) Blank(row);
    }

    // Rows first..last use no attributes but `allowed`, except on blanks that show black.
    void Palette(int firstRow, int lastRow, std::initializer_list<uint8_t> allowed) {
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = 1; column <= kColumns; ++column) {
                const uint8_t attribute = Attribute(row, column);
                if (Glyph(row, column) == kBlank && (attribute & 0xF0) == 0) continue;
                bool listed = false;
                for (const uint8_t candidate : allowed) listed = listed || candidate == attribute;
                if (!listed) {
                    Fail(row, column,
                         "uses attribute " + Hex(attribute) +
                             ", which is not in this screen's palette");
                    return;
                }
            }
        }
    }

    void Contains(int row, int first, int last, std::string_view text, const char* what) {
        if (Text(row, first, last).find(text) == std::string::npos) {
            Fail(row, first, std::string(what) + " does not contain \"" + std::string(text) + "\"");
        }
    }

    void Fail(int row, int column, const std::string& message) {
        errors_.push_back("row " + std::to_string(row) + ", column " + std::to_string(column) +
                          ": " + message);
    }

  private:
    const ScreenImage& image_;
    std::vector<std::string> errors_;
};

// Rows 1 and 3 (or 18 and 20) of the menu frame; row 2 (or 19) gets its edge cells.
void MenuFrame(Rules& rules, int topRow) {
    for (const auto& [row, edge] : {std::pair{topRow, kUpperHalf}, {topRow + 2, kLowerHalf}}) {
        rules.Fill(row, 1, 1, kDarkShade, 0x08);
        rules.Fill(row, 2, kColumns - 1, edge, 0x08);
        rules.Fill(row, kColumns, kColumns, kDarkShade, 0x08);
    }
    rules.Fill(topRow + 1, 1, 1, kMediumShade, 0x08);
    rules.Fill(topRow + 1, kColumns, kColumns, kMediumShade, 0x08);
}

void TitleRules(Rules& rules) {
    rules.Palette(1, 20, {0x04, 0x44, 0x48, 0x4C, 0x0C, 0x07, 0x08, 0x78, 0x0F});
    bool square = false;
    for (int row = 1; row <= 20; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            square = square || rules.Glyph(row, column) == kSmallSquare;
        }
    }
    if (!square) rules.Fail(1, 1, "the logo uses no small square (254)");
    rules.Contains(20, 61, 75, kArtistTag, "the signature");
    for (int column = 61; column <= 75; ++column) {
        const uint8_t glyph = rules.Glyph(20, column);
        if (glyph >= 'A' && glyph <= 'Z') {
            rules.Fail(20, column, "the signature is written in small letters");
            break;
        }
    }
    rules.Text(22, 27, "Ap", 0x0C);
    rules.Text(22, 29, "pl", 0x04);
    rules.Text(22, 31, "ication Generator", 0x08);
    rules.Text(22, 48, " V4", 0x04);
    rules.Text(22, 51, ".0", 0x0C);
    rules.Blank(22, 1, 26);
    rules.Blank(22, 53, kColumns);
    rules.BlankRows({21, 23, 24, 25});
}

void MenuRules(Rules& rules) {
    MenuFrame(rules, 1);
    rules.Blank(2, 2, kColumns - 1);
    rules.Palette(4, 16, {0x05, 0x50, 0x55, 0x5F, 0x04, 0x0C, 0x4C, 0x08, 0x0F});
    rules.Text(13, 68, kArtistTag, rules.Attribute(13, 68));
    MenuFrame(rules, 18);
    rules.Blank(19, 2, 5);
    rules.Text(19, 6, "APPLY AS ARTIST", 0x17);
    rules.Fill(19, 21, 21, kBlank, 0x0F);
    rules.Text(19, 22, "| APPLY AS WRITER | APPLY AS CODER | APPLY AS MUSICIAN", 0x07);
    rules.Fill(19, 76, 79, kBlank, 0x07);
    rules.Text(22, 27, "Press Escape to Exit To DOS", 0x07);
    rules.Blank(22, 1, 26);
    rules.Blank(22, 54, kColumns);
    rules.BlankRows({17, 21, 23, 24, 25});
}

void QuestionnaireRules(Rules& rules) {
    rules.Palette(1, 22, {0x08, 0x04, 0x03, 0x0F});
    rules.Fill(3, 12, 66, kFullBlock, 0x08);
    rules.Fill(12, 16, 66, kFullBlock, 0x08);
    rules.Fill(22, 10, 67, kFullBlock, 0x08);
    rules.Text(5, 11, "Rusted Iron Gull -", 0x0F);
    rules.Text(14, 10, "Applicant -", 0x0F);
    for (int row = 6; row <= 10; ++row) rules.Fill(row, 13, 73, kBlank, 0x0F);
    for (int row = 15; row <= 18; ++row) rules.Fill(row, 13, 73, kBlank, 0x0F);
    rules.Fill(19, 13, 70, kBlank, 0x0F);
    rules.Fill(19, 71, 71, kLowerHalf, 0x0F);
    rules.Fill(19, 72, 73, kBlank, 0x0F);
    rules.Fill(20, 13, 70, kBlank, 0x0F);
    rules.Fill(20, 71, 71, kLowerHalf, 0x03);
    rules.Fill(20, 72, 73, kBlank, 0x03);
    rules.Palette(23, 23, {0x08, 0x04, 0x03, 0x0F, 0x07});
    rules.Text(23, 68, kArtistTag, 0x07);
    rules.BlankRows({24, 25});
}

void GoodbyeRules(Rules& rules) {
    rules.Palette(1, 21, {0x01, 0x09, 0x19, 0x18, 0x07, 0x08, 0x0F, 0x7F, 0x71, 0x78});
    rules.Attribute(21, 41, 64, 0x7F);
    if (rules.Glyph(21, 41) == kBlank || rules.Glyph(21, 64) == kBlank) {
        rules.Fail(21, 41, "the caption fills all 24 columns, 41 to 64");
    }
    rules.Contains(21, 41, 64, kArtistTag, "the caption");
    rules.Attribute(23, 1, kColumns, 0x0F);
    const std::string credits = rules.Text(23, 1, kColumns);
    rules.Contains(23, 1, kColumns, std::string("Rusted Iron Gull").append(kGroupTag),
                   "the credit line");
    int tags = 0;
    for (auto at = credits.find(kGroupTag); at != std::string::npos;
         at = credits.find(kGroupTag, at + 1)) {
        ++tags;
    }
    if (tags != 3) rules.Fail(23, 1, "the credit line names three people of the group");
    rules.BlankRows({22, 24, 25});
}

}  // namespace

std::optional<Screen> ScreenFromName(std::string_view name) {
    for (const Screen screen :
         {Screen::kTitle, Screen::kMenu, Screen::kQuestionnaire, Screen::kGoodbye}) {
        if (ScreenName(screen) == name) return screen;
    }
    return std::nullopt;
}

std::string_view ScreenName(Screen screen) {
    switch (screen) {
        case Screen::kTitle:
            return "title";
        case Screen::kMenu:
            return "menu";
        case Screen::kQuestionnaire:
            return "questionnaire";
        case Screen::kGoodbye:
            return "goodbye";
    }
    return "";
}

ParseResult ParseArtSource(std::string_view text) {
    ParseResult result;
    std::map<char, uint8_t> legend;
    Grids grids;
    Block block = Block::kNone;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        auto& rows = block == Block::kGlyphs ? grids.glyphRows : grids.colourRows;
        auto& lines = block == Block::kGlyphs ? grids.glyphLines : grids.colourLines;
        if (block != Block::kNone && rows.size() < kGridLines) {
            std::string error;
            const auto cells = GridCells(line, error);
            if (!cells) {
                result.errors.push_back(LineError(lineNumber, error));
                return result;
            }
            rows.push_back(*cells);
            lines.push_back(lineNumber);
            continue;
        }
        block = Block::kNone;
        if (line.empty() || line.front() == '#') continue;
        if (line == "glyphs" || line == "colours") {
            const bool glyphs = line == "glyphs";
            if (!(glyphs ? grids.glyphRows : grids.colourRows).empty()) {
                result.errors.push_back(
                    LineError(lineNumber, "a second " + std::string(line) + " block"));
                return result;
            }
            block = glyphs ? Block::kGlyphs : Block::kColours;
            continue;
        }
        if (line.starts_with("colour ")) {
            // "colour K HH": key K stands for attribute byte HH (hexadecimal).
            // A description may follow after " # ".
            const auto valueEnd = std::min(line.find(' ', 9), line.size());
            const auto rest = line.substr(valueEnd);
            const bool restOk = rest.empty() || rest.starts_with(" #");
            const auto value = line.size() >= 10 && line[8] == ' ' && restOk
                                   ? HexValue(line.substr(9, valueEnd - 9))
                                   : std::optional<int>{};
            const char key = line.size() > 7 ? line[7] : ' ';
            if (!value || key == ' ' || key == kGridEdge) {
                result.errors.push_back(LineError(
                    lineNumber,
                    "a legend line reads \"colour K HH\" or \"colour K HH # description\""));
                continue;
            }
            if (!legend.emplace(key, static_cast<uint8_t>(*value)).second) {
                result.errors.push_back(LineError(
                    lineNumber, "colour key '" + std::string(1, key) + "' is defined twice"));
            }
            continue;
        }
        result.errors.push_back(LineError(lineNumber,
                                          "neither a comment, a legend line nor "
                                          "the start of a block: \"" +
                                              std::string(line) + "\""));
    }

    if (grids.glyphRows.size() != kGridLines) {
        result.errors.push_back("the glyphs block has " + std::to_string(grids.glyphRows.size()) +
                                " rows, not 25");
    }
    if (grids.colourRows.size() != kGridLines) {
        result.errors.push_back("the colours block has " + std::to_string(grids.colourRows.size()) +
                                " rows, not 25");
    }
    if (!result.errors.empty()) return result;
    for (int row = 0; row < kGridLines; ++row) {
        ReadGlyphRow(grids.glyphRows[row], row, grids.glyphLines[row], result);
        ReadColourRow(grids.colourRows[row], row, grids.colourLines[row], legend, result);
    }
    return result;
}

std::vector<std::string> CheckScreen(Screen screen, const ScreenImage& image) {
    Rules rules(image);
    switch (screen) {
        case Screen::kTitle:
            TitleRules(rules);
            break;
        case Screen::kMenu:
            MenuRules(rules);
            break;
        case Screen::kQuestionnaire:
            QuestionnaireRules(rules);
            break;
        case Screen::kGoodbye:
            GoodbyeRules(rules);
            break;
    }
    return std::move(rules).Errors();
}

}  // namespace corvo::art
