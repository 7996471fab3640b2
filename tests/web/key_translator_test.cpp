// The browser tab's key translation, row by row of the key table that the browser test also
// sends as real key events (key_table.txt), and the Ctrl-Break mark.
#include "hosts/web/key_translator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace corvo::web {
namespace {

// The key table is read into rows, and each row is fed to a KeyTranslator as one key event whose
// waiting bytes must match the row's. Two further tests cover combinations of modifiers by hand:
// Alt-Enter, Ctrl-C and Ctrl with Alt.
struct Row {
    std::string press;
    std::string key;
    std::string code;
    std::string modifiers;
    std::vector<int> bytes;
};

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    // A field of blanks has no first character to cut from, so it is answered before substr.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<Row> ReadTable() {
    std::ifstream in(CORVO_KEY_TABLE);
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::size_t start = 0;
        // A separator is a blank and a bar, hence the step of two; a bar with no blank before it
        // stays in its field.
        for (std::size_t bar; (bar = line.find(" |", start)) != std::string::npos;) {
            fields.push_back(Trimmed(line.substr(start, bar - start)));
            start = bar + 2;
        }
        fields.push_back(Trimmed(line.substr(start)));
        if (fields.size() != 5) {
            ADD_FAILURE() << "a row without five fields: " << line;
            continue;
        }
        // Trimming would lose a blank key, so the table writes it as \s; a lone - stands for an
        // empty code.
        Row row{fields[0],
                fields[1] == "\\s" ? " " : fields[1],
                fields[2] == "-" ? "" : fields[2],
                fields[3],
                {}};
        std::istringstream bytes(fields[4]);
        // An empty last field gives no bytes, which marks a key the translator must not take.
        for (int byte; bytes >> byte;) row.bytes.push_back(byte);
        rows.push_back(row);
    }
    return rows;
}

TEST(WebKeyTranslator, GivesEachRowOfTheKeyTable) {
    const std::vector<Row> rows = ReadTable();
    // A table that cannot be opened reads as no rows, and the loop would then pass without testing
    // anything.
    ASSERT_GT(rows.size(), 40u);
    for (const Row& row : rows) {
        // A new translator for each row keeps waiting bytes and the break mark from reaching the
        // next one.
        KeyTranslator keys;
        const KeyEvent event = {row.key,
                                row.code,
                                row.modifiers == "shift",
                                row.modifiers == "ctrl",
                                row.modifiers == "alt",
                                row.modifiers == "meta"};
        const KeyUse use = keys.Feed(event);
        std::vector<int> got;
        while (keys.KeyWaiting()) got.push_back(keys.PopKey());
        EXPECT_EQ(got, row.bytes) << "press=" << row.press;
        EXPECT_EQ(use == KeyUse::kTaken, !row.bytes.empty()) << "press=" << row.press;
    }
}

TEST(WebKeyTranslator, AltEnterSwitchesToFullScreenAndCtrlCMarksABreak) {
    KeyTranslator keys;
    EXPECT_EQ(keys.Feed({"Enter", "Enter", false, false, true, false}), KeyUse::kFullScreen);
    EXPECT_FALSE(keys.KeyWaiting());
    EXPECT_FALSE(keys.TakeCtrlBreak());
    keys.Feed({"c", "KeyC", false, true, false, false});
    EXPECT_TRUE(keys.TakeCtrlBreak());
    EXPECT_FALSE(keys.TakeCtrlBreak()) << "the mark is taken once";
    // Taking the mark leaves the key itself waiting: Ctrl-C is also byte 3.
    EXPECT_EQ(keys.PopKey(), 3);
}

TEST(WebKeyTranslator, AltGrTypesTheCharacterItsKeyNames) {
    // Ctrl with Alt is AltGr on some systems: the character comes through as typed.
    KeyTranslator keys;
    // Ctrl alone turned c into 3 above; with Alt held too, the key's own character must come
    // through.
    EXPECT_EQ(keys.Feed({"@", "KeyQ", false, true, true, false}), KeyUse::kTaken);
    EXPECT_EQ(keys.PopKey(), '@');
}

}  // namespace
}  // namespace corvo::web
