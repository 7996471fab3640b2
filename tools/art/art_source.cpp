// Reading art sources into screen images, and the rules of the four built-in screens.
// A source that breaks a rule is refused with one message per broken cell range, so the build
// stops on art that would leave the program writing over a picture or onto a wrong colour.

#include "tools/art/art_source.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "hosts/text/cp437.h"
#include "hosts/text/utf8.h"
#include "screen/layout.h"

namespace corvo::art {

namespace {

// A block takes exactly this many lines after its heading. The count alone ends it, as there is no
// closing line.
constexpr int kGridLines = kRows;
constexpr char kGridEdge = '|';

std::string LineError(int lineNumber, const std::string& message) {
    return "line " + std::to_string(lineNumber) + ": " + message;
}

// Decodes one UTF-8 character at `pos`, advancing it; nullopt on a malformed sequence.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& pos) {
    const auto length =
        static_cast<std::size_t>(utf8::SequenceLength(static_cast<uint8_t>(text[pos])));
    // A zero length marks a byte that starts no character. The second test catches a character cut
    // off by the end of the row, which substr would otherwise shorten without a word.
    if (length == 0 || pos + length > text.size()) return std::nullopt;
    const std::optional<char32_t> codePoint = utf8::Decode(text.substr(pos, length));
    // On failure `pos` stays where it was, so a caller that went on after nullopt would meet the
    // same bytes again; ReadGlyphRow returns instead.
    if (codePoint) pos += length;
    return codePoint;
}

// Takes one or two digits in either case, so the value stays within 0 to 255 and the later cast to
// a byte loses nothing: "1e" gives 1 * 16 + 14 = 30.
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
    // The length test comes first: front() and back() need a character, and in a lone "|" the same
    // bar would pass as both edges.
    if (line.size() < 2 || line.front() != kGridEdge || line.back() != kGridEdge) {
        error = "a grid row starts and ends with '|'";
        return std::nullopt;
    }
    // The result is a view into the source text, not a copy. "||" gives an empty row, which the
    // row readers then refuse for its width.
    return line.substr(1, line.size() - 2);
}

enum class Block { kNone, kGlyphs, kColours };

// Rows are kept as views until the whole source is read, because a legend line may stand after the
// colours block. Each list of lines runs parallel to its rows and gives the source line number for
// messages; the text passed to ParseArtSource has to outlive them.
struct Grids {
    std::vector<std::string_view> glyphRows;
    std::vector<int> glyphLines;
    std::vector<std::string_view> colourRows;
    std::vector<int> colourLines;
};

// Fills the even bytes of one image row. Width is counted in decoded characters, not bytes, since
// one glyph may take several bytes of UTF-8.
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
        // Characters past the last column are counted for the message but not stored. Without this
        // test column 80 of row 0 would land at offset 160, the first cell of row 1, and on the
        // last row beyond the grid.
        if (column < kColumns)
            result.image[(row * kColumns + column) * 2] = static_cast<uint8_t>(code);
        ++column;
    }
    if (column != kColumns) {
        result.errors.push_back(
            LineError(lineNumber, "glyph row has " + std::to_string(column) + " cells, not 80"));
    }
}

// Fills the odd bytes of one image row. A legend key is a single char, so width is counted in
// bytes here, and a character of several bytes counts once for each.
void ReadColourRow(std::string_view cells, int row, int lineNumber,
                   const std::map<char, uint8_t>& legend, ParseResult& result) {
    // This has to come before the loop, which reads kColumns keys without looking at the length
    // again.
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
        // Glyph and attribute alternate: row 2, column 3 has its glyph at (2 * 80 + 3) * 2 = 326
        // and its attribute at 327.
        result.image[(row * kColumns + column) * 2 + 1] = found->second;
    }
}

// --- Rules -------------------------------------------------------------------------------------

std::string Hex(uint8_t value) {
    // The two halves of the byte are looked up separately, so small values keep their leading
    // zero: 7 gives "07h" and 30 gives "1Eh".
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    return std::string{kDigits[value >> 4], kDigits[value & 15]} + "h";
}

// Collects broken rules in the order they are checked instead of stopping at the first. It keeps
// only a reference to the image, which must outlive it.
class Rules {
  public:
    explicit Rules(const ScreenImage& image) : image_(image) {}

    // Moves the list out, so it can be called only on an object that is being given up, as
    // CheckScreen does with std::move.
    std::vector<std::string> Errors() && { return std::move(errors_); }

    // CellOffset takes the column first, the opposite of the order used throughout this class.
    uint8_t Glyph(int row, int column) const { return image_[CellOffset(column, row)]; }
    uint8_t Attribute(int row, int column) const { return image_[CellOffset(column, row) + 1]; }
    // Both ends are included. The result holds the raw glyph bytes, not UTF-8, so what it is
    // compared with must be in the same bytes.
    std::string Text(int row, int first, int last) const {
        std::string text;
        for (int column = first; column <= last; ++column) {
            text += static_cast<char>(Glyph(row, column));
        }
        return text;
    }

    // Each row of the run reads its text, or holds its glyph, in its attribute.
    void Run(const layout::CellRun& run) {
        for (int row = run.firstRow; row <= run.lastRow; ++row) {
            // An empty text selects the glyph form. There `count` gives the width: column 5 with
            // count 3 covers columns 5 to 7.
            if (run.text.empty()) {
                Fill(row, run.column, run.column + run.count - 1, run.glyph, run.attribute);
            } else {
                Text(row, run.column, run.text, run.attribute);
            }
        }
    }

    // Nothing shows: blanks on a black background, not blinking.
    void Blank(const layout::Span& span) {
        for (int row = span.firstRow; row <= span.lastRow; ++row) {
            for (int column = span.first; column <= span.last; ++column) {
                // The high four bits hold the background and the blink bit. The foreground is
                // ignored because a blank shows none of it: 07h passes, 17h fails.
                if (Glyph(row, column) != layout::kBlankGlyph ||
                    (Attribute(row, column) & 0xF0) != 0) {
                    Fail(row, column, "is not blank on black");
                    // Leaves only this row, so a span gets at most one message per row.
                    break;
                }
            }
        }
    }

    // Checks colours only and leaves the glyphs free. The overloads differ by their arguments: two
    // integers read a cell, four check a stretch of a row.
    void Attribute(const layout::AttributeSpan& span) {
        for (int row = span.span.firstRow; row <= span.span.lastRow; ++row) {
            Attribute(row, span.span.first, span.span.last, span.attribute);
        }
    }

    // The rows use no attributes but the region's, except on blanks that show black.
    void Palette(const layout::PaletteRegion& region) {
        for (int row = region.span.firstRow; row <= region.span.lastRow; ++row) {
            for (int column = region.span.first; column <= region.span.last; ++column) {
                const uint8_t attribute = Attribute(row, column);
                if (Glyph(row, column) == layout::kBlankGlyph && (attribute & 0xF0) == 0) continue;
                if (std::find(region.attributes.begin(), region.attributes.end(), attribute) ==
                    region.attributes.end()) {
                    Fail(row, column,
                         "uses attribute " + Hex(attribute) +
                             ", which is not in this screen's palette");
                    // Ends the whole region, not just the row, so a region gives at most one
                    // message.
                    return;
                }
            }
        }
    }

    void Contains(const layout::Mention& mention) {
        const layout::Span& span = mention.span;
        // Only the first row of the span is searched, and the mention must lie wholly between its
        // first and last columns.
        if (Text(span.firstRow, span.first, span.last).find(mention.text) == std::string::npos) {
            Fail(span.firstRow, span.first,
                 "columns " + std::to_string(span.first) + "-" + std::to_string(span.last) +
                     " do not contain \"" + std::string(mention.text) + "\"");
        }
    }

    void Fail(int row, int column, const std::string& message) {
        errors_.push_back("row " + std::to_string(row) + ", column " + std::to_string(column) +
                          ": " + message);
    }

  private:
    // `text` from (row, column) on, every cell in `attribute`.
    void Text(int row, int column, std::string_view text, uint8_t attribute) {
        // The last column is included: three characters from column 10 end at column 12. An empty
        // text does not get here, as Run sends it to Fill.
        const int last = column + static_cast<int>(text.size()) - 1;
        if (Text(row, column, last) != text) {
            Fail(row, column, "does not read \"" + std::string(text) + "\"");
        }
        // Runs even when the text was wrong, so one row can give a message for its text and
        // another for its colour.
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
            const uint8_t found = Glyph(row, column);
            if (found != glyph) {
                Fail(row, column,
                     glyph == layout::kBlankGlyph
                         ? "is not blank: it holds glyph " + std::to_string(found)
                         : "holds glyph " + std::to_string(found) + ", not " +
                               std::to_string(glyph));
                return;
            }
        }
        // Reached only when each glyph matched; unlike in Text, a wrong glyph hides a wrong colour
        // until it is mended.
        Attribute(row, first, last, attribute);
    }

    const ScreenImage& image_;
    std::vector<std::string> errors_;
};

// The title logo uses the small square, and its signature is in small letters.
void TitleRules(Rules& rules) {
    const layout::Span& logo = layout::kTitleLogo;
    bool square = false;
    for (int row = logo.firstRow; row <= logo.lastRow; ++row) {
        for (int column = logo.first; column <= logo.last; ++column) {
            square = square || rules.Glyph(row, column) == layout::kSmallSquare;
        }
    }
    if (!square) rules.Fail(logo.firstRow, logo.first, "the logo uses no small square (254)");
    const layout::Span& signature = layout::kTitleSignature;
    for (int column = signature.first; column <= signature.last; ++column) {
        const uint8_t glyph = rules.Glyph(signature.firstRow, column);
        // Only the capitals A to Z are refused; digits, blanks and other glyphs pass. The first
        // capital ends the check.
        if (glyph >= 'A' && glyph <= 'Z') {
            rules.Fail(signature.firstRow, column, "the signature is written in small letters");
            break;
        }
    }
}

// The goodbye caption fills its columns, and the credit line names the group's people.
void GoodbyeRules(Rules& rules) {
    const layout::Span& caption = layout::kGoodbyeCaption;
    // Only the two end columns are tested, so blanks between the words are allowed.
    if (rules.Glyph(caption.firstRow, caption.first) == layout::kBlankGlyph ||
        rules.Glyph(caption.firstRow, caption.last) == layout::kBlankGlyph) {
        rules.Fail(caption.firstRow, caption.first,
                   "the caption fills columns " + std::to_string(caption.first) + " to " +
                       std::to_string(caption.last));
    }
    const layout::Span& credits = layout::kGoodbyeCredits;
    const std::string line = rules.Text(credits.firstRow, credits.first, credits.last);
    int tags = 0;
    // People are counted by the group tag beside their names. Each search starts one character
    // after the last match, so overlapping tags would count separately.
    for (auto at = line.find(layout::kGroupTag); at != std::string::npos;
         at = line.find(layout::kGroupTag, at + 1)) {
        ++tags;
    }
    // The number must match exactly: a tag too many fails just as a missing one does.
    if (tags != layout::kCreditedPeople) {
        rules.Fail(credits.firstRow, credits.first,
                   "the credit line names " + std::to_string(layout::kCreditedPeople) +
                       " people of the group");
    }
}

}  // namespace

// Tries each screen against ScreenName, so the spelling lives in one table. A new screen must be
// added to this list too, or its name is not found.
std::optional<Screen> ScreenFromName(std::string_view name) {
    for (const Screen screen :
         {Screen::kTitle, Screen::kMenu, Screen::kQuestionnaire, Screen::kGoodbye}) {
        if (ScreenName(screen) == name) return screen;
    }
    return std::nullopt;
}

std::string_view ScreenName(Screen screen) {
    // Indexed by the enum's value, so the order here must follow that of Screen. The views point
    // at string literals and stay valid after the return.
    constexpr std::array<std::string_view, 4> kNames = {"title", "menu", "questionnaire",
                                                        "goodbye"};
    return kNames[static_cast<std::size_t>(screen)];
}

// Works in two passes: the first sorts the lines into legend and grids, the second turns the grids
// into cells. The image is complete only when `errors` is empty.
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
        // For a last line without a newline this goes one past the end and stops the loop; after a
        // final newline it equals the size, so no empty extra line is counted.
        start = end + 1;
        ++lineNumber;
        // Must come before the grid check, or a source with CRLF line ends would have '\r' where
        // the closing bar is expected.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // Outside a block these name the colour grid, which does no harm because the next test
        // looks at `block` first.
        auto& rows = block == Block::kGlyphs ? grids.glyphRows : grids.colourRows;
        auto& lines = block == Block::kGlyphs ? grids.glyphLines : grids.colourLines;
        // Comes before the tests for comments and empty lines, so inside a block those are refused
        // as bad rows rather than skipped.
        if (block != Block::kNone && rows.size() < kGridLines) {
            std::string error;
            const auto cells = GridCells(line, error);
            if (!cells) {
                result.errors.push_back(LineError(lineNumber, error));
                // Stops at once, since after a bad row the count no longer tells where the block
                // ends, and later lines could be taken for rows.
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
            // Rows being present is enough to spot a repeat: the line after a heading either
            // becomes a row or ends the parse.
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
            // valueEnd is at most the line's size, so this substr cannot throw even on a short
            // line. In "colour b 1E # note" the value ends at 11 and the rest is " # note".
            const auto rest = line.substr(valueEnd);
            const bool restOk = rest.empty() || rest.starts_with(" #");
            // The length is tested before substr(9), which would throw on a line shorter than
            // that. A second blank before the digits leaves them empty, and HexValue refuses them.
            const auto value = line.size() >= 10 && line[8] == ' ' && restOk
                                   ? HexValue(line.substr(9, valueEnd - 9))
                                   : std::optional<int>{};
            const char key = line.size() > 7 ? line[7] : ' ';
            // A missing key was read as a blank and is refused here with it. So a blank in a
            // colour row can never be found in the legend.
            if (!value || key == ' ' || key == kGridEdge) {
                result.errors.push_back(LineError(
                    lineNumber,
                    "a legend line reads \"colour K HH\" or \"colour K HH # description\""));
                continue;
            }
            // emplace keeps the first definition when a key comes twice. Reading goes on, so one
            // run can report several legend mistakes.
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

    // A count can only be short: the block is absent, with 0 rows, or the source ended inside it.
    if (grids.glyphRows.size() != kGridLines) {
        result.errors.push_back("the glyphs block has " + std::to_string(grids.glyphRows.size()) +
                                " rows, not 25");
    }
    if (grids.colourRows.size() != kGridLines) {
        result.errors.push_back("the colours block has " + std::to_string(grids.colourRows.size()) +
                                " rows, not 25");
    }
    // The loop below indexes both grids by row and needs them full. It also spares the reader a
    // message per row for a key whose legend line was refused.
    if (!result.errors.empty()) return result;
    for (int row = 0; row < kGridLines; ++row) {
        ReadGlyphRow(grids.glyphRows[row], row, grids.glyphLines[row], result);
        ReadColourRow(grids.colourRows[row], row, grids.colourLines[row], legend, result);
    }
    return result;
}

// The layout tables hold the rules of the different screens together, so each loop picks out this
// screen's entries. An empty result means no rule was broken; a cell covered by several rules can
// give several messages.
std::vector<std::string> CheckScreen(Screen screen, const ScreenImage& image) {
    Rules rules(image);
    for (const auto& region : layout::kPaletteRegions) {
        if (region.span.screen == screen) rules.Palette(region);
    }
    for (const auto& span : layout::kBlankSpans) {
        if (span.screen == screen) rules.Blank(span);
    }
    for (const auto& run : layout::kFixedCells) {
        if (run.screen == screen) rules.Run(run);
    }
    for (const auto& span : layout::kAttributeSpans) {
        if (span.span.screen == screen) rules.Attribute(span);
    }
    for (const auto& mention : layout::kMentions) {
        if (mention.span.screen == screen) rules.Contains(mention);
    }
    if (screen == Screen::kTitle) TitleRules(rules);
    if (screen == Screen::kGoodbye) GoodbyeRules(rules);
    return std::move(rules).Errors();
}

}  // namespace corvo::art
