// The four built-in screens as the program holds them: the texts it relies on at their columns
// and attributes, the frame lines, the blank areas it writes into, and the signatures.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "screen/images.h"
#include "screen/layout.h"
#include "tools/art/art_source.h"

namespace corvo {
namespace {

// Compares the built-in screen images, cell by cell, with tables of what must stand where. A test
// walks one or more of the layout tables or the menu item tables, picks the image a table entry
// names, and reads its cells through Glyph and Attribute. A cell is two bytes, the character first
// and its attribute next. The tests only read constants, so they share no changing state and need
// no order among themselves.
uint8_t Glyph(const ScreenImage& image, int row, int column) {
    return image[CellOffset(column, row)];
}
// The high four bits of the attribute are the background side and the low four the foreground,
// which is why BlankCell can mask with 0xF0.
uint8_t Attribute(const ScreenImage& image, int row, int column) {
    return image[CellOffset(column, row) + 1];
}

// The compiled images, in BuiltInScreen order.
const ScreenImage* const kImages[] = {&kTitleScreen, &kMenuScreen, &kQuestionnaireScreen,
                                      &kGoodbyeScreen};

// The enum's number is the index and nothing checks its range, so a screen added to the enum needs
// its image at the same place in kImages.
const ScreenImage& Image(BuiltInScreen screen) { return *kImages[static_cast<int>(screen)]; }
std::string_view Name(BuiltInScreen screen) { return art::ScreenName(screen); }

TEST(BuiltInScreens, TextsFrameLinesAndAreasSitAtTheirPlacesInTheirAttributes) {
    for (const layout::CellRun& run : layout::kFixedCells) {
        const ScreenImage& image = Image(run.screen);
        // A run is either a text or one glyph repeated count times; an empty text selects the
        // glyph. A five-letter text at column 10 covers columns 10 to 14, and the same cells are
        // expected on each row of the run.
        const int length = run.text.empty() ? run.count : static_cast<int>(run.text.size());
        for (int row = run.firstRow; row <= run.lastRow; ++row) {
            for (int i = 0; i < length; ++i) {
                const int column = run.column + i;
                const uint8_t glyph =
                    run.text.empty() ? run.glyph : static_cast<uint8_t>(run.text[i]);
                EXPECT_EQ(Glyph(image, row, column), glyph)
                    << Name(run.screen) << " row " << row << " column " << column;
                EXPECT_EQ(Attribute(image, row, column), run.attribute)
                    << Name(run.screen) << " row " << row << " column " << column;
            }
        }
    }
}

// Blank: a blank on black, so nothing shows.
bool BlankCell(const ScreenImage& image, int row, int column) {
    // The foreground is ignored because a space draws none of it: a space in 07h or 0Fh counts as
    // blank, one in 17h does not.
    return Glyph(image, row, column) == ' ' && (Attribute(image, row, column) & 0xF0) == 0;
}

TEST(BuiltInScreens, RowsThatStayBlank) {
    for (const layout::Span& span : layout::kBlankSpans) {
        // Rows and columns of a span include both ends, so a span with equal ends is still one
        // cell wide.
        for (int row = span.firstRow; row <= span.lastRow; ++row) {
            for (int column = span.first; column <= span.last; ++column) {
                EXPECT_TRUE(BlankCell(Image(span.screen), row, column))
                    << Name(span.screen) << " row " << row << " column " << column;
            }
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
            // The cast matters for codes above 127: a plain char may be negative and would never
            // equal the unsigned byte from the image.
            EXPECT_EQ(Glyph(kMenuScreen, kMenuItemRow, column + static_cast<int>(i)),
                      static_cast<uint8_t>(text[i]))
                << "item " << item << " character " << i;
        }
        // The cells on both sides must be blank, or the image's text would reach beyond the item
        // and a redraw would recolour only part of it. Six letters at column 10 fill 10 to 15, so
        // 9 and 16 are tested.
        EXPECT_EQ(Glyph(kMenuScreen, kMenuItemRow, column - 1), ' ') << "item " << item;
        EXPECT_EQ(Glyph(kMenuScreen, kMenuItemRow, column + static_cast<int>(text.size())), ' ')
            << "item " << item;
        // The image shows the first item as the highlighted one, grey on blue, and the others grey
        // on black.
        EXPECT_EQ(Attribute(kMenuScreen, kMenuItemRow, column), item == 0 ? 0x17 : 0x07);
    }
}

TEST(BuiltInScreens, EachLogoKeepsToItsPalette) {
    for (const layout::PaletteRegion& region : layout::kPaletteRegions) {
        const layout::Span& span = region.span;
        const ScreenImage& image = Image(span.screen);
        for (int row = span.firstRow; row <= span.lastRow; ++row) {
            for (int column = span.first; column <= span.last; ++column) {
                // A blank cell shows no colour, so its attribute may lie outside the palette. A
                // space on a coloured background does show, and is still checked.
                if (BlankCell(image, row, column)) continue;
                const uint8_t attribute = Attribute(image, row, column);
                EXPECT_NE(std::find(region.attributes.begin(), region.attributes.end(), attribute),
                          region.attributes.end())
                    << Name(span.screen) << " row " << row << " column " << column << " attribute "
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
    for (const layout::Mention& mention : layout::kMentions) {
        const layout::Span& span = mention.span;
        // Only the first row of the span is read, so a mention has to fit on one row; within the
        // span it may start at any column.
        const std::string text = RowText(Image(span.screen), span.firstRow, span.first, span.last);
        EXPECT_NE(text.find(mention.text), std::string::npos)
            << Name(span.screen) << " row " << int{span.firstRow} << ": " << text;
    }
    for (const layout::AttributeSpan& attributeSpan : layout::kAttributeSpans) {
        const layout::Span& span = attributeSpan.span;
        for (int column = span.first; column <= span.last; ++column) {
            EXPECT_EQ(Attribute(Image(span.screen), span.firstRow, column), attributeSpan.attribute)
                << Name(span.screen) << " row " << int{span.firstRow} << " column " << column;
        }
    }

    const layout::Span& logo = layout::kTitleLogo;
    // One matching cell anywhere in the logo is enough, so the result is gathered over the whole
    // area and tested once after the loops.
    bool square = false;
    for (int row = logo.firstRow; row <= logo.lastRow; ++row) {
        for (int column = logo.first; column <= logo.last; ++column) {
            square = square || Glyph(kTitleScreen, row, column) == layout::kSmallSquare;
        }
    }
    EXPECT_TRUE(square) << "the title logo uses the small square";

    const layout::Span& caption = layout::kGoodbyeCaption;
    const std::string text = RowText(kGoodbyeScreen, caption.firstRow, caption.first, caption.last);
    // Visible characters at both ends show that the span fits the caption exactly, with no
    // padding. front and back need a text of at least one character, so the span must not be
    // empty.
    EXPECT_NE(text.front(), ' ');
    EXPECT_NE(text.back(), ' ');
}

}  // namespace
}  // namespace corvo
