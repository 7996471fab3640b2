// Where things stand on the four built-in screens, as one table: the places the program writes
// into (the scroller, the menu items, the questionnaire's text areas) and what each image must
// keep for it (the texts with their attributes, the frame lines, the blank areas, the palettes,
// the signatures). The program, the art converter's checks and the screen tests read it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "screen/console.h"

namespace corvo {

enum class BuiltInScreen : uint8_t { kTitle, kMenu, kQuestionnaire, kGoodbye };

// --- Where the program writes (rows and columns 1-based) ----------------------------------------

// The credits scroller's window on the menu screen.
constexpr uint8_t kScrollerColumn = 2;
constexpr uint8_t kScrollerRow = 2;
constexpr int kScrollerWidth = 78;

// The menu items, in Role order: Artist, Writer, Coder, Musician.
constexpr int kMenuItems = 4;
constexpr uint8_t kMenuItemRow = 19;
constexpr std::array<ShortText, kMenuItems> kMenuItemTexts = {
    MakeShortText("APPLY AS ARTIST"), MakeShortText("APPLY AS WRITER"),
    MakeShortText("APPLY AS CODER"), MakeShortText("APPLY AS MUSICIAN")};
constexpr std::array<int16_t, kMenuItems> kMenuItemColumns = {6, 24, 42, 59};

// The questionnaire's two text areas: questions are typed into the prompt area and answers
// echoed into the answer area, from the text column on. Blanking an area writes `blanks`
// blanks on each of its rows.
struct TextArea {
    uint8_t firstRow;
    uint8_t lastRow;
    uint8_t blanks;
};
constexpr uint8_t kTextColumn = 13;
constexpr TextArea kPromptArea{6, 10, 63};
constexpr TextArea kAnswerArea{15, 20, 61};

// --- What the images keep for it ----------------------------------------------------------------

namespace layout {

using enum BuiltInScreen;

constexpr uint8_t kBlankGlyph = ' ';
constexpr uint8_t kMediumShade = 177;
constexpr uint8_t kDarkShade = 178;
constexpr uint8_t kFullBlock = 219;
constexpr uint8_t kLowerHalf = 220;
constexpr uint8_t kUpperHalf = 223;
constexpr uint8_t kSmallSquare = 254;

constexpr std::string_view kArtistTag = "cv";
constexpr std::string_view kGroupTag = "/Corvo";
// The credit line names three people of the group, each followed by the group's tag.
constexpr int kCreditedPeople = 3;

// Cells the program relies on, on rows firstRow..lastRow from `column` on: the characters of
// `text`, or, when it is empty, `count` cells of `glyph`; every cell in `attribute`.
struct CellRun {
    BuiltInScreen screen;
    uint8_t firstRow;
    uint8_t lastRow;
    uint8_t column;
    std::string_view text;
    uint8_t attribute;
    uint8_t glyph = kBlankGlyph;
    uint8_t count = 0;
};

// Columns first..last of rows firstRow..lastRow.
struct Span {
    BuiltInScreen screen;
    uint8_t firstRow;
    uint8_t lastRow;
    uint8_t first;
    uint8_t last;
};

// Rows whose cells all use one of `attributes`, except blanks that show black.
struct PaletteRegion {
    Span span;
    std::span<const uint8_t> attributes;
};

// A text that stands somewhere within a span of one row.
struct Mention {
    Span span;
    std::string_view text;
};

// Cells that all have one attribute, whatever they hold.
struct AttributeSpan {
    Span span;
    uint8_t attribute;
};

// The title logo (with the signature in its last row), the goodbye picture's caption and the
// goodbye credit line, which the rules of the art name.
constexpr Span kTitleLogo{kTitle, 1, 20, 1, kColumns};
constexpr Span kTitleSignature{kTitle, 20, 20, 61, 75};
constexpr Span kGoodbyeCaption{kGoodbye, 21, 21, 41, 64};
constexpr Span kGoodbyeCredits{kGoodbye, 23, 23, 1, kColumns};

constexpr uint8_t kMenuFrame = 0x08;
constexpr uint8_t kAreaColour = 0x0F;

// Rows 1 and 3 (or 18 and 20) of a menu frame, and the edge cells of the row between.
constexpr std::array<CellRun, 8> MenuFrame(uint8_t topRow) {
    const auto middleRow = static_cast<uint8_t>(topRow + 1);
    const auto bottomRow = static_cast<uint8_t>(topRow + 2);
    return {{
        {kMenu, topRow, topRow, 1, {}, kMenuFrame, kDarkShade, 1},
        {kMenu, topRow, topRow, 2, {}, kMenuFrame, kUpperHalf, kColumns - 2},
        {kMenu, topRow, topRow, kColumns, {}, kMenuFrame, kDarkShade, 1},
        {kMenu, middleRow, middleRow, 1, {}, kMenuFrame, kMediumShade, 1},
        {kMenu, middleRow, middleRow, kColumns, {}, kMenuFrame, kMediumShade, 1},
        {kMenu, bottomRow, bottomRow, 1, {}, kMenuFrame, kDarkShade, 1},
        {kMenu, bottomRow, bottomRow, 2, {}, kMenuFrame, kLowerHalf, kColumns - 2},
        {kMenu, bottomRow, bottomRow, kColumns, {}, kMenuFrame, kDarkShade, 1},
    }};
}

constexpr std::array<CellRun, 25> kTextsAndAreas = {{
    // "Application Generator V4.0", shaded from both ends.
    {kTitle, 22, 22, 27, "Ap", 0x0C},
    {kTitle, 22, 22, 29, "pl", 0x04},
    {kTitle, 22, 22, 31, "ication Generator", 0x08},
    {kTitle, 22, 22, 48, " V4", 0x04},
    {kTitle, 22, 22, 51, ".0", 0x0C},
    // The scroller's window, the items with the first one highlighted, the Escape hint.
    {kMenu, kScrollerRow, kScrollerRow, kScrollerColumn, {}, 0x07, kBlankGlyph, kScrollerWidth},
    {kMenu, kMenuItemRow, kMenuItemRow, 6, "APPLY AS ARTIST", 0x17},
    {kMenu, kMenuItemRow, kMenuItemRow, 21, " ", 0x0F},
    {kMenu, kMenuItemRow, kMenuItemRow, 22,
     "| APPLY AS WRITER | APPLY AS CODER | APPLY AS MUSICIAN    ", 0x07},
    {kMenu, 22, 22, 27, "Press Escape to Exit To DOS", 0x07},
    {kMenu, 13, 13, 68, kArtistTag, 0x08},
    // The interview's labels, the panels' bars and the two text areas; a frame's lower half
    // reaches into the last two rows of the answer area.
    {kQuestionnaire, 5, 5, 11, "Rusted Iron Gull -", 0x0F},
    {kQuestionnaire, 14, 14, 10, "Applicant -", 0x0F},
    {kQuestionnaire, 23, 23, 68, kArtistTag, 0x07},
    {kQuestionnaire, 3, 3, 12, {}, 0x08, kFullBlock, 55},
    {kQuestionnaire, 12, 12, 16, {}, 0x08, kFullBlock, 51},
    {kQuestionnaire, 22, 22, 10, {}, 0x08, kFullBlock, 58},
    {kQuestionnaire,
     kPromptArea.firstRow,
     kPromptArea.lastRow,
     kTextColumn,
     {},
     kAreaColour,
     kBlankGlyph,
     61},
    {kQuestionnaire, kAnswerArea.firstRow, 18, kTextColumn, {}, kAreaColour, kBlankGlyph, 61},
    {kQuestionnaire, 19, 19, kTextColumn, {}, kAreaColour, kBlankGlyph, 58},
    {kQuestionnaire, 19, 19, 71, {}, kAreaColour, kLowerHalf, 1},
    {kQuestionnaire, 19, 19, 72, {}, kAreaColour, kBlankGlyph, 2},
    {kQuestionnaire, 20, kAnswerArea.lastRow, kTextColumn, {}, kAreaColour, kBlankGlyph, 58},
    {kQuestionnaire, 20, kAnswerArea.lastRow, 71, {}, 0x03, kLowerHalf, 1},
    {kQuestionnaire, 20, kAnswerArea.lastRow, 72, {}, 0x03, kBlankGlyph, 2},
}};

template <std::size_t... N>
constexpr std::array<CellRun, (N + ...)> Join(const std::array<CellRun, N>&... parts) {
    std::array<CellRun, (N + ...)> joined{};
    std::size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), joined.begin() + at), at += N), ...);
    return joined;
}

// Every run of cells the program relies on.
constexpr auto kFixedCells = Join(MenuFrame(1), MenuFrame(18), kTextsAndAreas);

// Cells that show nothing: blanks on a black background.
constexpr std::array<Span, 13> kBlankSpans = {{
    {kTitle, 21, 21, 1, kColumns},
    {kTitle, 22, 22, 1, 26},
    {kTitle, 22, 22, 53, kColumns},
    {kTitle, 23, 25, 1, kColumns},
    {kMenu, 17, 17, 1, kColumns},
    {kMenu, kMenuItemRow, kMenuItemRow, 2, 5},
    {kMenu, 21, 21, 1, kColumns},
    {kMenu, 22, 22, 1, 26},
    {kMenu, 22, 22, 54, kColumns},
    {kMenu, 23, 25, 1, kColumns},
    {kQuestionnaire, 24, 25, 1, kColumns},
    {kGoodbye, 22, 22, 1, kColumns},
    {kGoodbye, 24, 25, 1, kColumns},
}};

constexpr uint8_t kTitleColours[] = {0x04, 0x44, 0x48, 0x4C, 0x0C, 0x07, 0x08, 0x78, 0x0F};
constexpr uint8_t kMenuLogoColours[] = {0x05, 0x50, 0x55, 0x5F, 0x58, 0x04, 0x0C, 0x4C, 0x08, 0x0F};
constexpr uint8_t kPanelColours[] = {0x08, 0x04, 0x03, 0x0F};
constexpr uint8_t kSignatureRowColours[] = {0x08, 0x04, 0x03, 0x0F, 0x07};
constexpr uint8_t kGoodbyeColours[] = {0x01, 0x09, 0x19, 0x18, 0x07, 0x08, 0x0F, 0x7F, 0x71, 0x78};

constexpr std::array<PaletteRegion, 5> kPaletteRegions = {{
    {kTitleLogo, kTitleColours},
    {{kMenu, 4, 16, 1, kColumns}, kMenuLogoColours},
    {{kQuestionnaire, 1, 22, 1, kColumns}, kPanelColours},
    {{kQuestionnaire, 23, 23, 1, kColumns}, kSignatureRowColours},
    {{kGoodbye, 1, 21, 1, kColumns}, kGoodbyeColours},
}};

constexpr std::array<Mention, 4> kMentions = {{
    {kTitleSignature, kArtistTag},
    {kGoodbyeCaption, kArtistTag},
    {kGoodbyeCredits, "Rusted Iron Gull/Corvo"},
    {kGoodbyeCredits, "Music: Corvo Crew/Corvo"},
}};

constexpr std::array<AttributeSpan, 2> kAttributeSpans = {{
    {kGoodbyeCaption, 0x7F},
    {kGoodbyeCredits, 0x0F},
}};

}  // namespace layout
}  // namespace corvo
