// Reads an answer file with the program's own rules: the labels and line ends of the role's script
// (app/script.h through ScriptOf), each keystroke's count, echo and record (app/answer_entry.h),
// and WriteText's cursor rules on a model of the screen. The answer's text is its cells there.
#include "reader/application.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

#include "app/answer_entry.h"
#include "hosts/text/cp437.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "screen/writing.h"

namespace corvo::reader {
namespace {

// What a cell of the answer's model holds beyond its glyph, kept in its attribute byte.
constexpr uint8_t kPlainMark = 0;
constexpr uint8_t kScanCodeMark = 1;  // the scan code of the extended key in the cell before it

// A quiet form of a key, "<Up>" or "^C", held in place so the tables can be constant.
struct KeyName {
    std::array<char, 12> text{};
    uint8_t length = 0;
    constexpr std::string_view View() const { return {text.data(), length}; }
};

constexpr KeyName MakeKeyName(std::string_view open, std::string_view name,
                              std::string_view close) {
    KeyName key{};
    for (std::string_view part : {open, name, close}) {
        for (char c : part) key.text[key.length++] = c;
    }
    return key;
}

constexpr KeyName Bracketed(std::string_view name) { return MakeKeyName("<", name, ">"); }

// The PC's extended keys by the scan code that follows their 0, from the one table of key codes.
constexpr std::array<KeyName, 256> MakeScanCodeNames() {
    namespace k = keycodes;
    std::array<KeyName, 256> names{};
    constexpr std::pair<uint8_t, std::string_view> kNamed[] = {
        {k::kScanCtrlAt, "Ctrl-@"},      {k::kScanShiftTab, "Shift-Tab"},
        {k::kScanHome, "Home"},          {k::kScanUp, "Up"},
        {k::kScanPageUp, "PgUp"},        {k::kScanLeft, "Left"},
        {k::kScanRight, "Right"},        {k::kScanEnd, "End"},
        {k::kScanDown, "Down"},          {k::kScanPageDown, "PgDn"},
        {k::kScanInsert, "Ins"},         {k::kScanDelete, "Del"},
        {k::kScanAltEsc, "Alt-Esc"},     {k::kScanAltBackspace, "Alt-Bksp"},
        {k::kScanAltEnter, "Alt-Enter"}, {k::kScanAltTab, "Alt-Tab"},
    };
    for (const auto& [scanCode, name] : kNamed) names[scanCode] = Bracketed(name);
    for (const k::AltKey& key : k::kAltKeys) {
        names[key.scanCode] = MakeKeyName("<Alt-", std::string_view(&key.plain, 1), ">");
    }
    constexpr std::string_view kDigits = "0123456789";
    for (std::size_t i = 0; i < k::kScanFunction.size(); ++i) {
        const std::size_t number = i + 1;
        names[k::kScanFunction[i]] = number < 10
                                         ? MakeKeyName("<F", kDigits.substr(number, 1), ">")
                                         : MakeKeyName("<F1", kDigits.substr(number - 10, 1), ">");
    }
    constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (std::size_t i = 0; i < k::kScanAltLetter.size(); ++i) {
        names[k::kScanAltLetter[i]] = MakeKeyName("<Alt-", kLetters.substr(i, 1), ">");
    }
    for (std::size_t i = 0; i < k::kScanAltDigit.size(); ++i) {
        names[k::kScanAltDigit[i]] = MakeKeyName("<Alt-", kDigits.substr(i, 1), ">");
    }
    // The Ctrl, Alt and Shift forms take the plain key's name ("<Ctrl-Left>", "<Shift-F1>").
    for (const k::ModifiedKey& key : k::kModifiedKeys) {
        const std::string_view plain = names[key.plain].View().substr(1);  // without its "<"
        names[key.ctrl] = MakeKeyName("<Ctrl-", plain, "");
        names[key.alt] = MakeKeyName("<Alt-", plain, "");
        if (key.shift != key.plain) names[key.shift] = MakeKeyName("<Shift-", plain, "");
    }
    return names;
}
constexpr std::array<KeyName, 256> kScanCodeNames = MakeScanCodeNames();
static_assert(kScanCodeNames[keycodes::kScanUp].View() == "<Up>" &&
              kScanCodeNames[keycodes::kScanFunction[11]].View() == "<F12>" &&
              kScanCodeNames[keycodes::AltScanCode('x')].View() == "<Alt-X>" &&
              kScanCodeNames[115].View() == "<Ctrl-Left>" &&
              kScanCodeNames[84].View() == "<Shift-F1>" &&
              kScanCodeNames[140].View() == "<Alt-F12>" &&
              kScanCodeNames[keycodes::AltScanCode('-')].View() == "<Alt-->" &&
              kScanCodeNames[keycodes::kScanAltEnter].View() == "<Alt-Enter>");

// The control codes that take a cell: caret form ("^C"), Tab and Esc by name, and Delete.
constexpr std::array<KeyName, 128> MakeControlNames() {
    std::array<KeyName, 128> names{};
    for (int code = 0; code < 32; ++code) {
        const char letter = static_cast<char>(code + 64);
        names[static_cast<std::size_t>(code)] = MakeKeyName("^", std::string_view(&letter, 1), "");
    }
    names[keycodes::kTab] = Bracketed("Tab");
    names[keycodes::kEsc] = Bracketed("Esc");
    names[127] = MakeKeyName("^", "?", "");
    return names;
}
constexpr std::array<KeyName, 128> kControlNames = MakeControlNames();

constexpr uint8_t kBlank = ' ';

// What a cell that holds no extended key shows: its glyph in UTF-8, or a control code's quiet
// form.
constexpr std::array<KeyName, 256> MakeCellTexts() {
    std::array<KeyName, 256> texts{};
    for (int glyph = 0; glyph < 256; ++glyph) {
        const auto code = static_cast<std::size_t>(glyph);
        if (glyph < 32 || glyph == 127) {
            texts[code] = kControlNames[code];
        } else {
            texts[code] = MakeKeyName("", cp437::kUtf8Glyphs[code].View(), "");
        }
    }
    return texts;
}
constexpr std::array<KeyName, 256> kCellTexts = MakeCellTexts();

// An extended key by its name, or by its scan code when it has none: "<Key 140>".
KeyName ExtendedKeyName(uint8_t scanCode) {
    if (kScanCodeNames[scanCode].length > 0) return kScanCodeNames[scanCode];
    return MakeKeyName("<Key ", std::to_string(scanCode), ">");
}

// A printable ASCII key shows as itself, so an answer of such keys reads as its keys.
constexpr bool PlainKeysShowAsThemselves() {
    for (int key = 32; key < 127; ++key) {
        const std::string_view shown = cp437::kUtf8Glyphs[static_cast<std::size_t>(key)].View();
        if (shown.size() != 1 || shown[0] != static_cast<char>(key)) return false;
    }
    return true;
}
static_assert(PlainKeysShowAsThemselves());

// The UTF-8 of a glyph of code page 437 takes at most three bytes.
constexpr bool GlyphsTakeThreeBytesAtMost() {
    for (const cp437::Utf8Glyph& glyph : cp437::kUtf8Glyphs) {
        if (glyph.length > 3) return false;
    }
    return true;
}
static_assert(GlyphsTakeThreeBytesAtMost());

// A key whose echo puts its glyph in the next cell and does nothing else: every byte but the
// control codes and Delete (code page 437 has a glyph for each of 128 to 255).
constexpr bool IsGlyphKey(uint8_t key) { return key >= 32 && key != 127; }

// By the answer-entry rules, a glyph key's keystroke is its echo and its record, and it ends the
// answer only when it brings the count to the limit, whatever the count before it (Backspaces
// can take the count below 0): the replay takes such a key without its list of effects.
constexpr bool GlyphKeysEchoAndRecordAlone() {
    for (int before = -2 * kAnswerCountLimit; before < kAnswerCountLimit; ++before) {
        for (int code = 0; code < 256; ++code) {
            const auto key = static_cast<uint8_t>(code);
            if (!IsGlyphKey(key)) continue;
            AnswerEntry entry{static_cast<int16_t>(before)};
            const Keystroke keystroke = TakeKeystroke(entry, key);
            const auto effects = keystroke.Effects();
            if (effects.size() != 2 || effects[0].kind != EntryEffect::kEcho ||
                effects[0].byte != key || effects[1].kind != EntryEffect::kRecord ||
                effects[1].byte != key || entry.count != before + 1 ||
                keystroke.endsAnswer != (entry.count == kAnswerCountLimit)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(GlyphKeysEchoAndRecordAlone());

// The rows of the screen that one answer writes on, starting blank.
class AnswerModel {
  public:
    AnswerModel() { BlankRows(1, kRows); }

    // Blanks what the last answer wrote (its rows, or the whole screen after a scroll may have
    // moved them), so each answer starts on a blank screen.
    void Start(uint8_t row) {
        if (!written_) {
            // Nothing was echoed since the screen was last blanked.
        } else if (lowestRow_ == kRows) {
            BlankRows(1, kRows);
        } else {
            BlankRows(startRow_, lowestRow_);
        }
        written_ = false;
        model_.cursorColumn = kTextColumn;
        model_.cursorRow = row;
        startRow_ = row;
        lowestRow_ = row;
        rightmostColumn_ = 0;
    }

    void Echo(uint8_t character, uint8_t mark) {
        // A character is written where the cursor stands, so no cell right of the cursor's
        // rightmost place holds one (a scroll moves rows, never columns).
        rightmostColumn_ = std::max<int>(rightmostColumn_, model_.cursorColumn);
        written_ = true;
        if (PutsGlyph(character) && model_.cursorColumn < kColumns) {
            // WriteCharacter's rule for a glyph left of the row's end, taken here for the most
            // common echo: the glyph in the cell, the cursor one column right.
            const int offset = CellOffset(model_.cursorColumn, model_.cursorRow);
            model_.cells[offset] = character;
            model_.cells[offset + 1] = mark;
            ++model_.cursorColumn;
            return;
        }
        model_.attribute = mark;
        WriteCharacter(model_, character);  // the bell rings only on the applicant's machine
        lowestRow_ = std::max<int>(lowestRow_, model_.cursorRow);
    }

    // Appends the answer's rows as text: each from column 13 (or the first shown cell left of
    // it) to its last shown cell, the rows separated by '\n'.
    void AppendText(std::string& text) const {
        int first = startRow_;
        // Only a scroll moves the answer above its row.
        if (lowestRow_ == kRows) {
            for (int row = 1; row < first; ++row) {
                if (LastShownColumn(row) > 0) {
                    first = row;
                    break;
                }
            }
        }
        int last = 0;
        for (int row = lowestRow_; row >= first && last == 0; --row) {
            if (LastShownColumn(row) > 0) last = row;
        }
        bool skipNext = false;
        for (int row = first; row <= last; ++row) {
            if (row > first) text += '\n';
            const int end = LastShownColumn(row);
            int begin = kTextColumn;
            for (int column = 1; column < kTextColumn && column <= end; ++column) {
                if (Glyph(column, row) != kBlank) {
                    begin = column;
                    break;
                }
            }
            // The row's cells gathered here, each cell's whole text copied and the cursor moved
            // by its length, then added to the text at once.
            std::array<char, kColumns * sizeof(KeyName::text)> cells;
            char* at = cells.data();
            for (int column = begin; column <= end; ++column) {
                if (skipNext) {
                    skipNext = false;
                    continue;
                }
                skipNext = PutCell(column, row, at);
            }
            text.append(cells.data(), at);
        }
    }

  private:
    void BlankRows(int first, int last) {
        for (int i = CellOffset(1, first); i < CellOffset(1, last + 1); i += 2) {
            model_.cells[i] = kBlank;
            model_.cells[i + 1] = kPlainMark;
        }
    }

    uint8_t Glyph(int column, int row) const { return model_.cells[CellOffset(column, row)]; }
    uint8_t Mark(int column, int row) const { return model_.cells[CellOffset(column, row) + 1]; }

    int LastShownColumn(int row) const {
        for (int column = rightmostColumn_; column >= 1; --column) {
            if (Glyph(column, row) != kBlank) return column;
        }
        return 0;
    }

    static constexpr bool PutsGlyph(uint8_t character) {
        return character != 7 && character != 8 && character != 10 && character != 13;
    }

    // Puts one cell's text at `at`, which has room for a whole KeyName, and moves `at` past it;
    // true when the next cell (the extended key's scan code) is part of it and must be skipped.
    bool PutCell(int column, int row, char*& at) const {
        const uint8_t glyph = Glyph(column, row);
        if (glyph == keycodes::kExtended) {
            const int nextColumn = column < kColumns ? column + 1 : 1;
            const int nextRow = column < kColumns ? row : row + 1;
            if (nextRow <= kRows && Mark(nextColumn, nextRow) == kScanCodeMark) {
                Put(ExtendedKeyName(Glyph(nextColumn, nextRow)), at);
                return true;
            }
        }
        Put(kCellTexts[glyph], at);
        return false;
    }

    static void Put(const KeyName& shown, char*& at) {
        std::memcpy(at, shown.text.data(), shown.text.size());
        at += shown.length;
    }

    DisplayModel model_{};
    int startRow_ = 0;
    int lowestRow_ = 0;
    int rightmostColumn_ = 0;  // the cursor's rightmost column in this answer
    bool written_ = false;     // an echo since the screen was last blanked
};

enum class Match : uint8_t { kYes, kEnded, kNo };

class Reader {
  public:
    Reader(std::span<const uint8_t> bytes, Application& application)
        : bytes_(bytes), app_(application) {}

    void Run() {
        if (!ReadTitle()) return;
        const RoleScript& script = ScriptOf(*app_.role);
        for (int index = 0; index < kAnswersPerScript; ++index) {
            if (!ReadAnswer(script.answers[index], index)) return;
        }
        if (at_ != bytes_.size()) {
            NotAnswerFile(std::to_string(bytes_.size() - at_) +
                          " bytes follow the last answer, at byte " + std::to_string(at_));
            return;
        }
        app_.outcome = Outcome::kComplete;
    }

  private:
    // Takes the text if the bytes at at_ begin with it; else kEnded when the bytes that are
    // left begin it, kNo when they differ (at_ left where it was in both).
    Match Expect(std::string_view text) {
        const std::size_t left = bytes_.size() - at_;
        const std::size_t compared = std::min(left, text.size());
        if (std::memcmp(bytes_.data() + at_, text.data(), compared) != 0) return Match::kNo;
        if (compared < text.size()) return Match::kEnded;
        at_ += text.size();
        return Match::kYes;
    }

    void NotAnswerFile(std::string problem) {
        app_.outcome = Outcome::kNotAnswerFile;
        app_.problem = "not an answer file: " + std::move(problem);
    }

    void CutShort(std::string where) {
        app_.outcome = Outcome::kCutShort;
        app_.problem = "cut short: the file ends " + std::move(where) + ", at byte " +
                       std::to_string(bytes_.size());
    }

    bool ReadTitle() {
        if (bytes_.empty()) {
            NotAnswerFile("the file is empty");
            return false;
        }
        bool titlePrefix = false;
        for (const Role role : kAllRoles) {
            at_ = 0;
            const std::string_view title = ScriptOf(role).title;
            Match match = Expect(title);
            if (match == Match::kYes) match = Expect(kAnswerLineEnd);
            if (match == Match::kYes) {
                app_.role = role;
                return true;
            }
            if (match == Match::kEnded) titlePrefix = true;
        }
        if (titlePrefix) {
            CutShort("in its title line");
        } else {
            NotAnswerFile("the first line is no role's title");
        }
        return false;
    }

    static std::string Named(const ScriptAnswer& answer, int index) {
        std::string name = "answer " + std::to_string(index + 1);
        if (!answer.label.empty()) name += " (\"" + std::string(answer.label) + "\")";
        return name;
    }

    bool ReadAnswer(const ScriptAnswer& script, int index) {
        const std::size_t labelAt = at_;
        Match match = Expect(script.label);
        if (match == Match::kYes && script.lineEndAfterLabel) match = ExpectLineEnd();
        if (match == Match::kEnded) {
            CutShort("before " + Named(script, index));
            return false;
        }
        if (match == Match::kNo) {
            NotAnswerFile("byte " + std::to_string(labelAt) + " does not begin the label of " +
                          Named(script, index));
            return false;
        }

        Answer& answer = app_.answers[static_cast<std::size_t>(index)];
        answer.keysBegin = static_cast<uint32_t>(app_.keys.size());
        model_.Start(script.row);
        if (script.row < kRows && TakePlainAnswer(answer))
            return ReadLineEnd(script, index, answer);
        AnswerEntry entry;
        bool afterLead = false;
        for (;;) {
            if (at_ == bytes_.size()) return EndCutShort(answer, "in " + Named(script, index));
            const uint8_t key = bytes_[at_++];
            app_.keys.push_back(key);
            uint8_t mark = afterLead ? kScanCodeMark : kPlainMark;
            afterLead = key == keycodes::kExtended && !afterLead;
            if (IsGlyphKey(key)) {  // its echo and its record (GlyphKeysEchoAndRecordAlone)
                model_.Echo(key, mark);
                if (++entry.count == kAnswerCountLimit) {
                    answer.end = AnswerEnd::kLimit;
                    break;
                }
                continue;
            }
            const Keystroke keystroke = TakeKeystroke(entry, key);
            bool keyRecord = true;
            for (const EntryEffect& effect : keystroke.Effects()) {
                if (effect.kind == EntryEffect::kEcho) {
                    model_.Echo(effect.byte, mark);
                    mark = kPlainMark;
                } else if (effect.kind == EntryEffect::kRecord) {
                    if (keyRecord) {
                        keyRecord = false;  // the key's own byte, read above
                        continue;
                    }
                    if (at_ == bytes_.size())
                        return EndCutShort(answer, "in " + Named(script, index));
                    if (bytes_[at_] != effect.byte) {
                        NotAnswerFile("the Backspace at byte " + std::to_string(at_ - 1) +
                                      " is not followed by 32, 8");
                        return false;
                    }
                    ++at_;
                }
            }
            if (keystroke.endsAnswer) {
                answer.end = key == keycodes::kEnter ? AnswerEnd::kEnter : AnswerEnd::kLimit;
                break;
            }
        }
        return ReadLineEnd(script, index, answer);
    }

    // An answer of glyph keys alone that ends with Enter or at the count's limit never leaves
    // its row (the limit's last key stands left of the row's end): its text is its keys' glyphs
    // less the blanks at its end, taken from the keys instead of replayed cell by cell. False,
    // with nothing taken, for any other answer.
    bool TakePlainAnswer(Answer& answer) {
        constexpr auto kLimit = static_cast<std::size_t>(kAnswerCountLimit);
        static_assert(kTextColumn + kAnswerCountLimit - 1 <= kColumns);
        const uint8_t* keysAt = bytes_.data() + at_;
        const std::size_t most = std::min(kLimit, bytes_.size() - at_);
        std::size_t count = 0;
        uint8_t bits = 0;  // the bits of the keys together: the top one set by 128 to 255
        while (count < most && IsGlyphKey(keysAt[count])) bits |= keysAt[count++];
        const bool enter = count < kLimit;
        if (enter && (at_ + count == bytes_.size() || bytes_[at_ + count] != keycodes::kEnter)) {
            return false;
        }
        const auto keys = bytes_.subspan(at_, count + (enter ? 1 : 0));
        app_.keys.insert(app_.keys.end(), keys.begin(), keys.end());
        std::size_t shown = count;
        while (shown > 0 && keys[shown - 1] == kBlank) --shown;
        plainText_ = keys.first(shown);
        plainAscii_ = bits < 128;
        at_ += keys.size();
        answer.end = enter ? AnswerEnd::kEnter : AnswerEnd::kLimit;
        return true;
    }

    // Expect(kAnswerLineEnd) without the call for the common case, the whole line end there.
    Match ExpectLineEnd() {
        static_assert(kAnswerLineEnd.size() == 2);
        if (bytes_.size() - at_ >= 2 && bytes_[at_] == kAnswerLineEnd[0] &&
            bytes_[at_ + 1] == kAnswerLineEnd[1]) {
            at_ += 2;
            return Match::kYes;
        }
        return Expect(kAnswerLineEnd);
    }

    bool ReadLineEnd(const ScriptAnswer& script, int index, Answer& answer) {
        const std::size_t lineEndAt = at_;
        const Match match = ExpectLineEnd();
        if (match == Match::kNo) {
            NotAnswerFile("no line end after " + Named(script, index) + " at byte " +
                          std::to_string(lineEndAt));
            return false;
        }
        FinishAnswer(answer);
        if (match == Match::kEnded) {
            CutShort("in the line end of " + Named(script, index));
            return false;
        }
        return true;
    }

    void FinishAnswer(Answer& answer) {
        answer.keysEnd = static_cast<uint32_t>(app_.keys.size());
        answer.textBegin = static_cast<uint32_t>(app_.texts.size());
        if (plainText_ && plainAscii_) {
            // Printable ASCII shows as itself.
            app_.texts.append(reinterpret_cast<const char*>(plainText_->data()),
                              plainText_->size());
            plainText_.reset();
        } else if (plainText_) {
            AppendGlyphs(*plainText_, app_.texts);
            plainText_.reset();
        } else {
            model_.AppendText(app_.texts);
        }
        answer.textEnd = static_cast<uint32_t>(app_.texts.size());
        ++app_.answerCount;
    }

    // The keys' glyphs as text: printable ASCII as itself, 128 to 255 in UTF-8.
    static void AppendGlyphs(std::span<const uint8_t> keys, std::string& text) {
        constexpr std::size_t kMostGlyphBytes = 3;
        std::array<char, kAnswerCountLimit * kMostGlyphBytes> glyphs;
        char* at = glyphs.data();
        for (const uint8_t key : keys) {
            if (key < 128) {
                *at++ = static_cast<char>(key);
            } else {
                const std::string_view glyph = cp437::kUtf8Glyphs[key].View();
                std::memcpy(at, glyph.data(), glyph.size());
                at += glyph.size();
            }
        }
        text.append(glyphs.data(), at);
    }

    bool EndCutShort(Answer& answer, std::string where) {
        answer.end = AnswerEnd::kCutShort;
        FinishAnswer(answer);
        CutShort(std::move(where));
        return false;
    }

    std::span<const uint8_t> bytes_;
    Application& app_;
    std::size_t at_ = 0;
    // The text of the answer TakePlainAnswer took, until it is appended.
    std::optional<std::span<const uint8_t>> plainText_;
    bool plainAscii_ = false;  // no key of plainText_ above 127
    // One model for every file a thread reads: each answer blanks only what the last one wrote.
    static AnswerModel& ThreadModel() {
        static thread_local AnswerModel model;
        return model;
    }
    AnswerModel& model_ = ThreadModel();
};

}  // namespace

void ReadApplication(std::span<const uint8_t> bytes, Application& application) {
    application.outcome = Outcome::kNotAnswerFile;
    application.role.reset();
    application.answerCount = 0;
    application.keys.clear();
    application.texts.clear();
    application.problem.clear();
    Reader(bytes, application).Run();
}

}  // namespace corvo::reader
