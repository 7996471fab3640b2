// The browser tab's key translation, row by row of the one key table that the browser test also
// sends as real key events, and the Ctrl-Break mark.
#include "hosts/web/key_translator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/key_table.h"

namespace corvo::web {
namespace {

TEST(WebKeyTranslator, GivesEachRowOfTheKeyTable) {
    const std::vector<keytable::Row> rows = keytable::ReadTable();
    ASSERT_GT(rows.size(), 40u);
    for (const keytable::Row& row : rows) {
        std::vector<int> expected;
        const keytable::Outcome outcome = row.OutcomeOn("web", &expected);
        if (outcome == keytable::Outcome::kSkip) continue;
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
        EXPECT_EQ(got, expected) << "press=" << row.press;
        const KeyUse expectedUse = outcome == keytable::Outcome::kFullScreen ? KeyUse::kFullScreen
                                   : expected.empty()                        ? KeyUse::kIgnored
                                                                             : KeyUse::kTaken;
        EXPECT_EQ(use, expectedUse) << "press=" << row.press;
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
