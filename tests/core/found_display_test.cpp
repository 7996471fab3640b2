// The found display: names in 8.3 form, the DOS session's layout from a listing, and the
// listing read from a real folder.
#include "hosts/found/found_display.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "scenario.h"

namespace corvo {
namespace {

using found::DosSessionDisplay;
using found::FolderEntry;
using found::FolderListing;
using testing::RowText;

// Checks the path from a folder to a DOS-looking screen in its three stages. ShortName turns a
// file name into an 8.3 name, DosSessionDisplay lays out a FolderListing as a finished dir session
// with the prompt on the last row but one, and ReadCurrentFolder fills such a listing from disk.
// Most layout tests start from the fixed listing of CorvoFolder and change a few fields, so their
// expected rows can be worked out by hand. The tests on a real folder create their files through
// relative paths before they read the listing.
TEST(FoundDisplayTest, NamesBecomeDosNames) {
    struct Case {
        const char* name;
        const char* base;
        const char* extension;
    };
    // The last dot splits off the extension, earlier dots and blanks are dropped, and other
    // unsuitable bytes become underscores. A name changed or cut in this way gets a number: "a
    // b.c" gives AB~1, and "notes.markdown" is numbered only because its extension was cut to MAR.
    // The two accented letters take two bytes each in UTF-8, hence the four underscores in
    // __T__~1.
    const Case cases[] = {
        {"vododara.app", "VODODARA", "APP"},
        {"README.md", "README", "MD"},
        {"Makefile", "MAKEFILE", ""},
        {"CMakeLists.txt", "CMAKEL~1", "TXT"},
        {"notes.markdown", "NOTES~1", "MAR"},
        {"a b.c", "AB~1", "C"},
        {"x.tar.gz", "XTAR~1", "GZ"},
        {"\xc3\xa9t\xc3\xa9.txt", "__T__~1", "TXT"},
        {"\x1b[2J\x07.sh", "__2J_~1", "SH"},
        {"+++", "___~1", ""},
        {"..", "..", ""},
    };
    for (const auto& c : cases) {
        const found::DosName name = found::ShortName(c.name);
        EXPECT_EQ(name.base, c.base) << c.name;
        EXPECT_EQ(name.extension, c.extension) << c.name;
    }
    // The number takes its room from the eight characters of the base: ~1 leaves six letters,
    // CMAKEL, while ~12 leaves five, CMAKE.
    EXPECT_EQ(found::ShortName("CMakeLists.txt", 12).base, "CMAKE~12");
}

FolderListing CorvoFolder() {
    FolderListing listing;
    listing.folderName = "corvo";
    listing.freeBytes = 1'234'567'890;
    // The times sit at the edges of the 12-hour clock: 0:05 must print as 12:05a, 12:30 as 12:30p.
    // Only the two files count in the total, 86,016 + 23,867 = 109,883; the 4,096 of each folder
    // is left out.
    listing.entries = {
        {".", true, 4096, {2026, 12, 21, 0, 5}},
        {"..", true, 4096, {2026, 12, 20, 23, 59}},
        {"corvo", false, 86'016, {2026, 12, 21, 12, 30}},
        {"vododara.dat", false, 23'867, {1995, 3, 14, 9, 41}},
    };
    return listing;
}

int LastTextRow(const DisplayModel& display) {
    // Rows count from 1, so 0 stands for a screen without text.
    int last = 0;
    for (int row = 1; row <= kRows; ++row) {
        if (RowText(display, row).find_first_not_of(' ') != std::string::npos) last = row;
    }
    return last;
}

TEST(FoundDisplayTest, ASessionEndsOnThePromptWithTheCursorBelow) {
    const DisplayModel display = DosSessionDisplay(CorvoFolder());
    const std::string rows[] = {
        "C:\\CORVO>dir",
        "",
        " Volume in drive C has no label",
        " Directory of C:\\CORVO",
        "",
        ".            <DIR>         12-21-26  12:05a",
        "..           <DIR>         12-20-26  11:59p",
        "CORVO               86,016 12-21-26  12:30p",
        "VODODARA DAT        23,867 03-14-95   9:41a",
        "        2 file(s)        109,883 bytes",
        "                   1,234,567,890 bytes free",
        "",
        "C:\\CORVO>corvo",
    };
    // The thirteen expected rows start at kRows - 13 and so end at kRows - 1, which leaves the
    // bottom row to the cursor.
    const int first = kRows - 1 - static_cast<int>(std::size(rows)) + 1;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::string expected = rows[i];
        expected.resize(kColumns, ' ');
        EXPECT_EQ(RowText(display, first + static_cast<int>(i)), expected) << "row " << i;
    }
    EXPECT_EQ(LastTextRow(display), kRows - 1);
    EXPECT_EQ(display.cursorColumn, 1);
    EXPECT_EQ(display.cursorRow, kRows);
    EXPECT_EQ(display.cursorStart, 6);
    EXPECT_EQ(display.attribute, 0x07);
    EXPECT_EQ(display.dac, kVgaPalette);
    // A cell is a character byte followed by its attribute byte, so the odd offsets are the
    // attributes.
    for (int i = 1; i < kCellBytes; i += 2) ASSERT_EQ(display.cells[i], 0x07) << "cell " << i / 2;
}

FolderEntry File(std::string name) { return {std::move(name), false, 1, {2026, 1, 2, 3, 4}}; }

TEST(FoundDisplayTest, OddListingsStillEndOnThePrompt) {
    struct Case {
        const char* name;
        FolderListing listing;
        std::string prompt;
        std::string somewhere;  // a row that must be on screen
    };
    FolderListing many = CorvoFolder();
    // With the four entries already there this makes 44, more than fit, so the early ones must
    // scroll away and FILE39 must remain.
    for (int i = 0; i < 40; ++i) many.entries.push_back(File("file" + std::to_string(i) + ".txt"));
    FolderListing hostile = CorvoFolder();
    hostile.folderName = "\x1b]0;pwned\x07 folder with a long name";
    // The literal is split after \x9b because a hex escape takes every hex digit that follows, and
    // the 3 and 1 would become part of it. The base comes out as _31M__ before its number: one
    // underscore each for 0x9B, the escape byte and the bracket.
    hostile.entries.push_back(
        File("\x9b"
             "31m\x1b[2J\r\n.txt"));
    FolderListing collide = CorvoFolder();
    // Both names shorten to LONGNA, so the second must be told apart as LONGNA~2.
    collide.entries.push_back(File("longname-one.txt"));
    collide.entries.push_back(File("longname-two.txt"));
    FolderListing unreadable = CorvoFolder();
    // The entries stay in the listing, so the message has to come from this flag and not from an
    // empty list.
    unreadable.readable = false;
    FolderListing root;
    root.folderName = "";
    const Case cases[] = {
        {"more entries than rows", many, "C:\\CORVO>corvo", "FILE39   TXT"},
        {"control bytes in names", hostile, "C:\\__0_PW~1>corvo", "_31M__~1 TXT"},
        {"shortened names numbered", collide, "C:\\CORVO>corvo", "LONGNA~2 TXT"},
        {"folder not readable", unreadable, "C:\\CORVO>corvo", "Access denied"},
        {"the root folder", root, "C:\\>corvo", " Directory of C:\\"},
    };
    for (const auto& c : cases) {
        const DisplayModel display = DosSessionDisplay(c.listing);
        EXPECT_EQ(RowText(display, kRows - 1, 1, static_cast<int>(c.prompt.size())), c.prompt)
            << c.name;
        EXPECT_EQ(display.cursorRow, kRows) << c.name;
        bool seen = false;
        for (int row = 1; row <= kRows; ++row) {
            seen = seen || RowText(display, row).find(c.somewhere) != std::string::npos;
        }
        EXPECT_TRUE(seen) << c.name << ": " << c.somewhere;
        // Even offsets are the characters. Each must be printable ASCII, 0x20 to 0x7E, so that no
        // control byte from a name reaches the screen.
        for (int i = 0; i < kCellBytes; i += 2) {
            ASSERT_TRUE(display.cells[i] >= 0x20 && display.cells[i] < 0x7F) << c.name;
        }
    }
}

std::string PadTo80(std::string text) {
    // RowText gives full-width rows, so an expected text needs its trailing blanks to compare
    // equal.
    text.resize(kColumns, ' ');
    return text;
}

// Sizes of 100 GB and more widen the size column for every row, so the dates stay in one column,
// and the totals keep a blank before their figure.
TEST(FoundDisplayTest, LargeSizesKeepTheColumnsAndTheTotalsApart) {
    FolderListing listing = CorvoFolder();
    listing.entries.push_back({"disk.img", false, 100'000'000'000, {2026, 12, 21, 1, 2}});
    listing.entries.push_back({"huge.img", false, 5'497'558'138'880, {2026, 12, 21, 1, 2}});
    // Totals given here take the place of a sum over the entries: the screen must show 14 files
    // although the listing holds only four.
    listing.totals = found::FolderTotals{14, 5'497'558'138'880};
    // This is the largest 64-bit unsigned value, 2^64 - 1, and so the longest figure the
    // free-space line can be asked to print.
    listing.freeBytes = 18'446'744'073'709'551'615u;
    const DisplayModel display = DosSessionDisplay(listing);
    std::vector<std::string> rows;
    for (int row = 1; row <= kRows; ++row) rows.push_back(RowText(display, row));
    auto rowWith = [&rows](std::string_view start) {
        for (const std::string& row : rows) {
            if (row.rfind(start, 0) == 0) return row;
        }
        // An empty result makes the later find return npos, so a missing row fails its comparison
        // with dateColumn.
        return std::string();
    };
    const std::string stampOf[] = {"12-21-26  12:05a", "12-21-26  12:30p", "12-21-26   1:02a"};
    const std::size_t dateColumn = rowWith(".   ").find(stampOf[0]);
    // Without this check, a missing first row would make dateColumn npos, and other missing rows
    // would then match it.
    ASSERT_NE(dateColumn, std::string::npos);
    EXPECT_EQ(rowWith("CORVO   ").find(stampOf[1]), dateColumn);
    EXPECT_EQ(rowWith("DISK     IMG").find(stampOf[2]), dateColumn);
    EXPECT_EQ(rowWith("HUGE     IMG").find(stampOf[2]), dateColumn);
    EXPECT_NE(rowWith("HUGE     IMG").find(" 5,497,558,138,880 "), std::string::npos);
    EXPECT_EQ(rowWith("       14 file(s)"), PadTo80("       14 file(s) 5,497,558,138,880 bytes"));
    EXPECT_EQ(rowWith("      18,"), PadTo80("      18,446,744,073,709,551,615 bytes free"));
}

class FoundFolderTest : public testing::ProgramTest {};

TEST_F(FoundFolderTest, TheListingComesFromTheCurrentFolder) {
    std::ofstream("vododara.dat") << std::string(1234, 'x');
    std::ofstream(".hidden") << "x";
    ASSERT_EQ(mkdir("art", 0755), 0);
    const FolderListing listing = found::ReadCurrentFolder();
    // The fixture's folder is also the current one, which is why the relative paths above land in
    // it.
    EXPECT_EQ(listing.folderName, folder_.filename().string());
    EXPECT_TRUE(listing.readable);
    ASSERT_EQ(listing.entries.size(), 4u);  // ., .., art, vododara.dat; .hidden left out
    EXPECT_EQ(listing.entries[0].name, ".");
    EXPECT_EQ(listing.entries[1].name, "..");
    EXPECT_EQ(listing.entries[2].name, "art");
    EXPECT_TRUE(listing.entries[2].folder);
    EXPECT_EQ(listing.entries[3].name, "vododara.dat");
    EXPECT_EQ(listing.entries[3].sizeBytes, 1234u);
    // The year must be a full calendar year; one counted from 1900, as in struct tm, would fail
    // here.
    EXPECT_GE(listing.entries[3].modified.year, 2020);
}

// A folder larger than the screen: the names shown are the last of the name order, numbered as
// in the whole folder, and the totals are the whole folder's.
TEST_F(FoundFolderTest, ALargeFolderShowsTheEndOfItsListingAndTheWholeTotals) {
    constexpr int kFiles = 3000;
    uint64_t bytes = 0;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "longname-%04d.txt", i);
        // Sizes run through 0 to 9 again and again: 300 rounds of 45 bytes make the 13,500 checked
        // below.
        std::ofstream(name) << std::string(static_cast<std::size_t>(i % 10), 'x');
        bytes += static_cast<uint64_t>(i % 10);
    }
    // The folder sorts before the files, so it falls outside the shown entries, and it must not
    // raise the file count above 3,000.
    ASSERT_EQ(mkdir("art", 0755), 0);
    const FolderListing listing = found::ReadCurrentFolder();
    ASSERT_TRUE(listing.readable);
    ASSERT_EQ(listing.entries.size(), found::kShownEntries);
    ASSERT_TRUE(listing.totals.has_value());
    EXPECT_EQ(listing.totals->files, static_cast<uint64_t>(kFiles));
    EXPECT_EQ(listing.totals->bytes, bytes);
    EXPECT_EQ(listing.entries.front().name, "longname-2980.txt");
    EXPECT_EQ(listing.entries.back().name, "longname-2999.txt");
    EXPECT_EQ(listing.entries.back().sizeBytes, 9u);
    const DisplayModel display = DosSessionDisplay(listing);
    // The listing scrolled: its last entry, the totals and the prompt end the screen.
    EXPECT_EQ(RowText(display, kRows - 5, 1, 12), "LON~3000 TXT");
    // The file numbered 2998 is the 2,999th to shorten alike. A four-digit number with its tilde
    // takes five characters and leaves three letters, LON.
    EXPECT_EQ(RowText(display, kRows - 6, 1, 12), "LON~2999 TXT");
    EXPECT_EQ(RowText(display, kRows - 4, 1, 38), "     3000 file(s)         13,500 bytes");
    // Twenty entries, 2981 to 3000, fill the screen from row 1 down to kRows - 5, so the heading
    // has scrolled off.
    EXPECT_EQ(RowText(display, 1, 1, 12), "LON~2981 TXT");
}

}  // namespace
}  // namespace corvo
