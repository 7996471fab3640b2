// The four built-in screens as the program holds them: the texts it relies on at their columns
// and attributes, the frame lines, the blank areas it writes into, and the signatures.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "screen/images.h"

namespace corvo {
namespace {

uint8_t Glyph(const ScreenImage& image, int row, int column) {
    return image[((row - 1) * kColumns + column - 1) * 2];
}
uint8_t Attribute(const ScreenImage& image, int row, int column) {
    return image[((row - 1) * kColumns + column - 1) * 2 + 1];
}

struct Named {
    const char* name;
    const ScreenImage& image;
};
const Named kTitle{"title", kTitleScreen};
const Named kMenu{"menu", kMenuScreen};
const Named kQuestionnaire{"questionnaire", kQuestionnaireScreen};
const Named kGoodbye{"goodbye", kGoodbyeScreen};

// A run of cells: either a text (each cell its character) or `count` copies of one glyph.
struct CellRun {
    const Named& screen;
    int row;
    int column;
    std::string_view text;  // empty: `count` cells of `glyph`
    uint8_t attribute;
    uint8_t glyph = ' ';
    int count = 0;
};

void ExpectRun(const CellRun& run) {
    const int length = run.text.empty() ? run.count : static_cast<int>(run.text.size());
    for (int i = 0; i < length; ++i) {
        const int column = run.column + i;
        const uint8_t glyph = run.text.empty() ? run.glyph : static_cast<uint8_t>(run.text[i]);
        EXPECT_EQ(Glyph(run.screen.image, run.row, column), glyph)
            << run.screen.name << " row " << run.row << " column " << column;
        EXPECT_EQ(Attribute(run.screen.image, run.row, column), run.attribute)
            << run.screen.name << " row " << run.row << " column " << column;
    }
}

TEST(BuiltInScreens, TextsSitAtTheirColumnsInTheirAttributes) {
    const CellRun cases[] = {
        {kTitle, 22, 27, "Ap", 0x0C},
        {kTitle, 22, 29, "pl", 0x04},
        {kTitle, 22, 31, "ication Generator", 0x08},
        {kTitle, 22, 48, " V4", 0x04},
        {kTitle, 22, 51, ".0", 0x0C},
        {kMenu, 19, 6, "APPLY AS ARTIST", 0x17},
        {kMenu, 19, 21, " ", 0x0F},
        {kMenu, 19, 22, "| APPLY AS WRITER | APPLY AS CODER | APPLY AS MUSICIAN    ", 0x07},
        {kMenu, 22, 27, "Press Escape to Exit To DOS", 0x07},
        {kMenu, 13, 68, "cv", 0x08},
        {kQuestionnaire, 5, 11, "Rusted Iron Gull -", 0x0F},
        {kQuestionnaire, 14, 10, "Applicant -", 0x0F},
        {kQuestionnaire, 23, 68, "cv", 0x07},
    };
    for (const auto& run : cases) ExpectRun(run);
}

TEST(BuiltInScreens, FrameLinesAndBars) {
    constexpr uint8_t kDark = 178, kMedium = 177, kUpper = 223, kLower = 220, kFull = 219;
    const CellRun cases[] = {
        {kMenu, 1, 1, "", 0x08, kDark, 1},
        {kMenu, 1, 2, "", 0x08, kUpper, 78},
        {kMenu, 1, 80, "", 0x08, kDark, 1},
        {kMenu, 3, 1, "", 0x08, kDark, 1},
        {kMenu, 3, 2, "", 0x08, kLower, 78},
        {kMenu, 3, 80, "", 0x08, kDark, 1},
        {kMenu, 18, 1, "", 0x08, kDark, 1},
        {kMenu, 18, 2, "", 0x08, kUpper, 78},
        {kMenu, 18, 80, "", 0x08, kDark, 1},
        {kMenu, 20, 1, "", 0x08, kDark, 1},
        {kMenu, 20, 2, "", 0x08, kLower, 78},
        {kMenu, 20, 80, "", 0x08, kDark, 1},
        {kMenu, 2, 1, "", 0x08, kMedium, 1},
        {kMenu, 2, 80, "", 0x08, kMedium, 1},
        {kMenu, 19, 1, "", 0x08, kMedium, 1},
        {kMenu, 19, 80, "", 0x08, kMedium, 1},
        {kQuestionnaire, 3, 12, "", 0x08, kFull, 55},
        {kQuestionnaire, 12, 16, "", 0x08, kFull, 51},
        {kQuestionnaire, 22, 10, "", 0x08, kFull, 58},
    };
    for (const auto& run : cases) ExpectRun(run);
}

TEST(BuiltInScreens, AreasTheProgramWritesIntoAreBlank) {
    std::vector<CellRun> cases = {
        {kMenu, 2, 2, "", 0x07, ' ', 78},
        {kQuestionnaire, 19, 13, "", 0x0F, ' ', 58},
        {kQuestionnaire, 19, 71, "", 0x0F, 220, 1},
        {kQuestionnaire, 19, 72, "", 0x0F, ' ', 2},
        {kQuestionnaire, 20, 13, "", 0x0F, ' ', 58},
        {kQuestionnaire, 20, 71, "", 0x03, 220, 1},
        {kQuestionnaire, 20, 72, "", 0x03, ' ', 2},
    };
    for (int row = 6; row <= 10; ++row)
        cases.push_back({kQuestionnaire, row, 13, "", 0x0F, ' ', 61});
    for (int row = 15; row <= 18; ++row)
        cases.push_back({kQuestionnaire, row, 13, "", 0x0F, ' ', 61});
    for (const auto& run : cases) ExpectRun(run);
}

// Blank: a blank on black, so nothing shows.
bool BlankCell(const ScreenImage& image, int row, int column) {
    return Glyph(image, row, column) == ' ' && (Attribute(image, row, column) & 0xF0) == 0;
}

TEST(BuiltInScreens, RowsThatStayBlank) {
    struct Span {
        const Named& screen;
        int row;
        int first;
        int last;
    };
    const Span cases[] = {
        {kTitle, 21, 1, 80},         {kTitle, 22, 1, 26},   {kTitle, 22, 53, 80},
        {kTitle, 23, 1, 80},         {kTitle, 24, 1, 80},   {kTitle, 25, 1, 80},
        {kMenu, 17, 1, 80},          {kMenu, 19, 2, 5},     {kMenu, 21, 1, 80},
        {kMenu, 22, 1, 26},          {kMenu, 22, 54, 80},   {kMenu, 23, 1, 80},
        {kMenu, 24, 1, 80},          {kMenu, 25, 1, 80},    {kQuestionnaire, 24, 1, 80},
        {kQuestionnaire, 25, 1, 80}, {kGoodbye, 22, 1, 80}, {kGoodbye, 24, 1, 80},
        {kGoodbye, 25, 1, 80},
    };
    for (const auto& span : cases) {
        for (int column = span.first; column <= span.last; ++column) {
            EXPECT_TRUE(BlankCell(span.screen.image, span.row, column))
                << span.screen.name << " row " << span.row << " column " << column;
        }
    }
}

TEST(BuiltInScreens, MenuItemsCoverTheImagesTextExactly) {
    // DrawMenuItem writes an item at its column in 07h or 17h: the image holds the same
    // characters there, so the redraw changes nothing but the colour.
    for (int item = 0; item < kMenuItems; ++item) {
        const auto text = kMenuItemTexts[item].View();
        const int column = kMenuItemColumns[item];
        for (std::size_t i = 0; i < text.size(); ++i) {
            EXPECT_EQ(Glyph(kMenuScreen, kMenuItemRow, column + static_cast<int>(i)),
                      static_cast<uint8_t>(text[i]))
                << "item " << item << " character " << i;
        }
        EXPECT_EQ(Glyph(kMenuScreen, kMenuItemRow, column - 1), ' ') << "item " << item;
        EXPECT_EQ(Glyph(kMenuScreen, kMenuItemRow, column + static_cast<int>(text.size())), ' ')
            << "item " << item;
        EXPECT_EQ(Attribute(kMenuScreen, kMenuItemRow, column), item == 0 ? 0x17 : 0x07);
    }
}

TEST(BuiltInScreens, EachLogoKeepsToItsPalette) {
    struct Region {
        const Named& screen;
        int firstRow;
        int lastRow;
        std::initializer_list<uint8_t> palette;
    };
    const Region cases[] = {
        {kTitle, 1, 20, {0x04, 0x44, 0x48, 0x4C, 0x0C, 0x07, 0x08, 0x78, 0x0F}},
        {kMenu, 4, 16, {0x05, 0x50, 0x55, 0x5F, 0x04, 0x0C, 0x4C, 0x08, 0x0F}},
        {kQuestionnaire, 1, 22, {0x08, 0x04, 0x03, 0x0F}},
        {kGoodbye, 1, 21, {0x01, 0x09, 0x19, 0x18, 0x07, 0x08, 0x0F, 0x7F, 0x71, 0x78}},
    };
    for (const auto& region : cases) {
        for (int row = region.firstRow; row <= region.lastRow; ++row) {
            for (int column = 1; column <= kColumns; ++column) {
                if (BlankCell(region.screen.image, row, column)) continue;
                const uint8_t attribute = Attribute(region.screen.image, row, column);
                EXPECT_NE(std::find(region.palette.begin(), region.palette.end(), attribute),
                          region.palette.end())
                    << region.screen.name << " row " << row << " column " << column << " attribute "
                    << int{attribute};
            }
        }
    }
}

std::string RowText(const ScreenImage& image, int row, int first, int last) {
    std::string text;
    for (int column = first; column <= last; ++column)
        text += static_cast<char>(Glyph(image, row, column));
    return text;
}

TEST(BuiltInScreens, SignaturesAndCredits) {
    EXPECT_NE(RowText(kTitleScreen, 20, 61, 75).find("cv"), std::string::npos);
    bool square = false;
    for (int row = 1; row <= 20; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            square = square || Glyph(kTitleScreen, row, column) == 254;
        }
    }
    EXPECT_TRUE(square) << "the title logo uses the small square";

    const std::string caption = RowText(kGoodbyeScreen, 21, 41, 64);
    EXPECT_NE(caption.front(), ' ');
    EXPECT_NE(caption.back(), ' ');
    for (int column = 41; column <= 64; ++column)
        EXPECT_EQ(Attribute(kGoodbyeScreen, 21, column), 0x7F);

    const std::string credits = RowText(kGoodbyeScreen, 23, 1, 80);
    EXPECT_NE(credits.find("Rusted Iron Gull/Corvo"), std::string::npos) << credits;
    EXPECT_NE(credits.find("Music: Corvo Crew/Corvo"), std::string::npos)
        << "the music is credited to the group: " << credits;
    for (int column = 1; column <= kColumns; ++column)
        EXPECT_EQ(Attribute(kGoodbyeScreen, 23, column), 0x0F);
}

}  // namespace
}  // namespace corvo
