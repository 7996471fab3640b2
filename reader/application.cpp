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

// Puts a key's or cell's text at `at`, which has room for a whole KeyName, and moves `at` past it.
void PutShown(const KeyName& shown, char*& at) {
    std::memcpy(at, shown.text.data(), shown.text.size());
    at += shown.length;
}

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

// A key whose echo puts its glyph in the next cell and does nothing else: every byte but the
// control codes and Delete (code page 437 has a glyph for each of 128 to 255).
constexpr bool IsGlyphKey(uint8_t key) { return key >= 32 && key != 127; }

// The counts before a keystroke where the answer-entry rules change what a key does: at the
// first Backspace test's bound, at 0 and at the limit. A rule below is checked for every key at
// these and for a key of each kind at every count (which keeps the checks within what a compiler
// evaluates at compile time).
constexpr std::array<int, 5> kCountsThatMatter = {-1, 0, 1, kAnswerCountLimit - 2,
                                                  kAnswerCountLimit - 1};
constexpr std::array<uint8_t, 9> kKeyOfEachKind = {'a',
                                                   ' ',
                                                   0xE9,
                                                   0xFF,
                                                   keycodes::kTab,
                                                   keycodes::kEsc,
                                                   127,
                                                   keycodes::kBackspace,
                                                   keycodes::kEnter};

// True when acts(before, key) holds for every key at the counts that matter and for a key of each
// kind at every count from `first` to below the limit.
template <typename Acts>
constexpr bool HoldsForTheKeys(int first, Acts acts) {
    for (const int before : kCountsThatMatter) {
        for (int code = 0; code < 256; ++code) {
            if (before >= first && !acts(before, static_cast<uint8_t>(code))) return false;
        }
    }
    for (int before = first; before < kAnswerCountLimit; ++before) {
        for (const uint8_t key : kKeyOfEachKind) {
            if (!acts(before, key)) return false;
        }
    }
    return true;
}

constexpr bool IsEffect(const EntryEffect& effect, EntryEffect::Kind kind, uint8_t byte) {
    return effect.kind == kind && effect.byte == byte;
}

// By the answer-entry rules, a glyph key's keystroke is its echo and its record, and it ends the
// answer only when it brings the count to the limit, whatever the count before it (Backspaces
// can take the count below 0): the replay takes such a key without its list of effects.
constexpr bool GlyphKeyActsAlone(int before, uint8_t key) {
    if (!IsGlyphKey(key)) return true;
    AnswerEntry entry{static_cast<int16_t>(before)};
    const Keystroke keystroke = TakeKeystroke(entry, key);
    const auto effects = keystroke.Effects();
    return effects.size() == 2 && IsEffect(effects[0], EntryEffect::kEcho, key) &&
           IsEffect(effects[1], EntryEffect::kRecord, key) && entry.count == before + 1 &&
           keystroke.endsAnswer == (entry.count == kAnswerCountLimit);
}
static_assert(HoldsForTheKeys(-2 * kAnswerCountLimit, GlyphKeyActsAlone));

// What a byte does in an answer read as one line (Reader::TakeLineAnswer).
enum class LineKey : uint8_t {
    kAsciiCell,  // takes the next cell and shows as itself: printable ASCII
    kCell,       // takes the next cell: any other glyph key, or a control code shown in caret form
                 // or by name (Tab, Esc, ^C, Delete)
    kBackspace,  // erases the cell before the cursor
    kEnter,      // ends the answer
    kOther,      // the extended keys' 0 (its cell goes with the next), the bell, the line feed
};
constexpr LineKey LineKeyOf(uint8_t key) {
    switch (key) {
        case keycodes::kBackspace:
            return LineKey::kBackspace;
        case keycodes::kEnter:
            return LineKey::kEnter;
        case keycodes::kExtended:
        case 7:
        case 10:
            return LineKey::kOther;
        default:
            return key >= 32 && key < 127 ? LineKey::kAsciiCell : LineKey::kCell;
    }
}

// By the answer-entry rules, while the count stands below the limit: a key that takes a cell is
// its echo and its record (and Esc's write-out), one up on the count, and it ends the answer at
// the limit; a Backspace on a count above 0 echoes a step back, a blank and a step back (which
// blanks the cell before the cursor and leaves the cursor there) with the 32, 8 recorded after
// it, one down on the count; Enter is its echo (the cursor to column 1) and its record and ends
// the answer. TakeLineAnswer reads the keys so.
constexpr bool LineKeyActs(int before, uint8_t key) {
    using E = EntryEffect;
    AnswerEntry entry{static_cast<int16_t>(before)};
    const Keystroke keystroke = TakeKeystroke(entry, key);
    const auto effects = keystroke.Effects();
    switch (LineKeyOf(key)) {
        case LineKey::kCell:
        case LineKey::kAsciiCell:
            return effects.size() == (key == keycodes::kEsc ? 3u : 2u) &&
                   IsEffect(effects[0], E::kEcho, key) && IsEffect(effects[1], E::kRecord, key) &&
                   (effects.size() == 2 || IsEffect(effects[2], E::kWriteOut, 0)) &&
                   entry.count == before + 1 &&
                   keystroke.endsAnswer == (entry.count == kAnswerCountLimit);
        case LineKey::kBackspace:
            return before == 0 ||
                   (effects.size() == 6 && IsEffect(effects[0], E::kEcho, key) &&
                    IsEffect(effects[1], E::kRecord, key) && IsEffect(effects[2], E::kEcho, ' ') &&
                    IsEffect(effects[3], E::kEcho, key) && IsEffect(effects[4], E::kRecord, ' ') &&
                    IsEffect(effects[5], E::kRecord, key) && entry.count == before - 1 &&
                    !keystroke.endsAnswer);
        case LineKey::kEnter:
            return effects.size() == 2 && IsEffect(effects[0], E::kEcho, key) &&
                   IsEffect(effects[1], E::kRecord, key) && keystroke.endsAnswer;
        case LineKey::kOther:
            return true;
    }
    return false;
}
static_assert(HoldsForTheKeys(0, LineKeyActs));

constexpr std::array<LineKey, 256> MakeLineKeys() {
    std::array<LineKey, 256> keys{};
    for (int key = 0; key < 256; ++key) {
        keys[static_cast<std::size_t>(key)] = LineKeyOf(static_cast<uint8_t>(key));
    }
    return keys;
}
constexpr std::array<LineKey, 256> kLineKeys = MakeLineKeys();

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
                PutShown(ExtendedKeyName(Glyph(nextColumn, nextRow)), at);
                return true;
            }
        }
        PutShown(kCellTexts[glyph], at);
        return false;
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
            const ScriptAnswer& answer = script.answers[index];
            if (TakeWholeLineAnswer(answer, index)) continue;
            if (!ReadAnswer(answer, index)) return;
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
        if (script.row < kRows && TakeLineAnswer(answer)) return ReadLineEnd(script, index, answer);
        AnswerEntry entry;
        bool afterLead = false;
        for (;;) {
            if (at_ == bytes_.size()) return EndCutShort(answer, "in " + Named(script, index));
            const uint8_t key = bytes_[at_++];
            app_.keys.push_back(key);
            uint8_t mark = afterLead ? kScanCodeMark : kPlainMark;
            afterLead = key == keycodes::kExtended && !afterLead;
            if (IsGlyphKey(key)) {  // its echo and its record (GlyphKeyActsAlone)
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

    // An answer of keys that take a cell each and of Backspaces that erase one (never on an
    // empty answer), ending with Enter or at the count's limit, stays on its row as a line typed
    // from column 13 (the limit's last key stands left of the row's end): its text is the line's
    // cells less the blanks at their end, read from its keys instead of replayed cell by cell.
    // False, with nothing taken, for any other answer.
    bool TakeLineAnswer(Answer& answer) {
        constexpr auto kLimit = static_cast<std::size_t>(kAnswerCountLimit);
        static_assert(kTextColumn + kAnswerCountLimit - 1 <= kColumns);
        const std::size_t keysBefore = app_.keys.size();
        // In locals: the stores into line_ (bytes, which may alias anything) would otherwise have
        // the bytes' size read again on every key.
        const uint8_t* bytes = bytes_.data();
        const std::size_t size = bytes_.size();
        std::size_t at = at_;
        std::size_t run = at;              // the first key not yet added to app_.keys
        const uint8_t* line = bytes + at;  // the line's cells
        std::size_t length = 0;
        auto kinds = static_cast<uint8_t>(LineKey::kAsciiCell);  // of the cells' keys, ORed
        AnswerEnd end = AnswerEnd::kEnter;
        static_assert(static_cast<uint8_t>(LineKey::kAsciiCell) == 0 &&
                      static_cast<uint8_t>(LineKey::kCell) == 1);
        for (;;) {
            // The keys that take a cell each, up to the limit, copied at once.
            const std::size_t most = std::min(kLimit - length, size - at);
            std::size_t cells = 0;
            for (; cells < most; ++cells) {
                const auto kind = static_cast<uint8_t>(kLineKeys[bytes[at + cells]]);
                if (kind > static_cast<uint8_t>(LineKey::kCell)) break;
                kinds |= kind;
            }
            // Until a Backspace the line is the keys where they stand in the file; after one it is
            // gathered in line_.
            if (line == line_.data()) std::memcpy(line_.data() + length, bytes + at, cells);
            length += cells;
            at += cells;
            if (length == kLimit) {
                end = AnswerEnd::kLimit;
                break;
            }
            if (at == size) {
                app_.keys.resize(keysBefore);
                return false;
            }
            const LineKey kind = kLineKeys[bytes[at++]];
            if (kind == LineKey::kBackspace && length > 0 && size - at >= 2 &&
                bytes[at] == kBlank && bytes[at + 1] == keycodes::kBackspace) {
                app_.keys.insert(app_.keys.end(), bytes + run, bytes + at);  // with the Backspace
                if (line != line_.data()) {
                    std::memcpy(line_.data(), line, length);
                    line = line_.data();
                }
                at += 2;  // the 32, 8 recorded after it
                run = at;
                --length;
            } else if (kind == LineKey::kEnter) {
                break;
            } else {
                app_.keys.resize(keysBefore);
                return false;
            }
        }
        app_.keys.insert(app_.keys.end(), bytes + run, bytes + at);
        while (length > 0 && line[length - 1] == kBlank) --length;
        lineText_ = std::span(line, length);
        lineAscii_ = kinds == static_cast<uint8_t>(LineKey::kAsciiCell);
        lineTaken_ = true;
        at_ = at;
        answer.end = end;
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

    // The common answer at once, in a function of its own that keeps its few values in
    // registers: the label and line ends the script gives and a line between them
    // (TakeLineAnswer). False, with nothing taken, for any other answer, which ReadAnswer reads
    // (and judges) from the start. The screen model is not started: nothing is echoed on it, and
    // the next answer that is blanks what the last one before it wrote.
    bool TakeWholeLineAnswer(const ScriptAnswer& script, int index) {
        if (script.row >= kRows) return false;
        const std::size_t start = at_;
        Answer& answer = app_.answers[static_cast<std::size_t>(index)];
        answer.keysBegin = static_cast<uint32_t>(app_.keys.size());
        if (Expect(script.label) == Match::kYes &&
            (!script.lineEndAfterLabel || ExpectLineEnd() == Match::kYes)) {
            if (TakeLineAnswer(answer)) {
                if (ExpectLineEnd() == Match::kYes) {
                    FinishAnswer(answer);
                    return true;
                }
                lineTaken_ = false;
                app_.keys.resize(answer.keysBegin);
            }
        }
        at_ = start;
        return false;
    }

    void FinishAnswer(Answer& answer) {
        answer.keysEnd = static_cast<uint32_t>(app_.keys.size());
        answer.textBegin = static_cast<uint32_t>(app_.texts.size());
        if (!lineTaken_) {
            model_.AppendText(app_.texts);
        } else if (lineAscii_) {
            // Printable ASCII shows as itself.
            app_.texts.append(reinterpret_cast<const char*>(lineText_.data()), lineText_.size());
        } else {
            AppendCells(lineText_, app_.texts);
        }
        lineTaken_ = false;
        answer.textEnd = static_cast<uint32_t>(app_.texts.size());
        ++app_.answerCount;
    }

    // The cells' texts, none of them an extended key.
    static void AppendCells(std::span<const uint8_t> cells, std::string& text) {
        std::array<char, kAnswerCountLimit * sizeof(KeyName::text)> shown;
        char* at = shown.data();
        for (const uint8_t cell : cells) PutShown(kCellTexts[cell], at);
        text.append(shown.data(), at);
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
    // The line of the answer TakeLineAnswer took, until its text is appended.
    std::array<uint8_t, kAnswerCountLimit> line_{};  // the line gathered after a Backspace
    std::span<const uint8_t> lineText_;              // its cells up to the last one not blank
    bool lineAscii_ = false;                         // its keys all printable ASCII
    bool lineTaken_ = false;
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
