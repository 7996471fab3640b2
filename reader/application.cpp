// Reads an answer file with the program's own rules: the labels and line ends of the role's script
// (app/script.h through ScriptOf), each keystroke's count, echo and record (app/answer_entry.h),
// and WriteText's cursor rules on a model of the screen. The answer's text is its cells there.
#include "reader/application.h"

#include <algorithm>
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

// An extended key by its name, or by its scan code when it has none: "<Key 140>".
void AppendExtendedKeyName(uint8_t scanCode, std::string& text) {
    const std::string_view name = kScanCodeNames[scanCode].View();
    if (!name.empty()) {
        text += name;
        return;
    }
    text += "<Key ";
    text += std::to_string(scanCode);
    text += '>';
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

// The rows of the screen that one answer writes on, starting blank.
class AnswerModel {
  public:
    AnswerModel() { BlankRows(1, kRows); }

    // Blanks what the last answer wrote (its rows, or the whole screen after a scroll may have
    // moved them), so each answer starts on a blank screen.
    void Start(uint8_t row) {
        if (lowestRow_ == kRows) {
            BlankRows(1, kRows);
        } else if (startRow_ > 0) {
            BlankRows(startRow_, lowestRow_);
        }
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
            for (int column = begin; column <= end; ++column) {
                if (skipNext) {
                    skipNext = false;
                    continue;
                }
                skipNext = AppendCell(column, row, text);
            }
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

    // Appends one cell's text; true when the next cell (the extended key's scan code) is part of
    // it and must be skipped.
    bool AppendCell(int column, int row, std::string& text) const {
        const uint8_t glyph = Glyph(column, row);
        if (glyph == keycodes::kExtended) {
            const int nextColumn = column < kColumns ? column + 1 : 1;
            const int nextRow = column < kColumns ? row : row + 1;
            if (nextRow <= kRows && Mark(nextColumn, nextRow) == kScanCodeMark) {
                AppendExtendedKeyName(Glyph(nextColumn, nextRow), text);
                return true;
            }
        }
        if (glyph < 32 || glyph == 127) {
            text += kControlNames[glyph].View();
        } else {
            text += cp437::kUtf8Glyphs[glyph].View();
        }
        return false;
    }

    DisplayModel model_{};
    int startRow_ = 0;
    int lowestRow_ = 0;
    int rightmostColumn_ = 0;  // the cursor's rightmost column in this answer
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
    Match Expect(std::string_view text) {
        for (char c : text) {
            if (at_ == bytes_.size()) return Match::kEnded;
            if (bytes_[at_] != static_cast<uint8_t>(c)) return Match::kNo;
            ++at_;
        }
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
        if (match == Match::kYes && script.lineEndAfterLabel) match = Expect(kAnswerLineEnd);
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
            const Keystroke keystroke = TakeKeystroke(entry, key);
            uint8_t mark = afterLead ? kScanCodeMark : kPlainMark;
            afterLead = key == keycodes::kExtended && !afterLead;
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

    static constexpr bool IsPlainKey(uint8_t key) { return key >= 32 && key < 127; }

    // An answer of printable keys alone that ends with Enter or at the count's limit never
    // leaves its row (the limit's last key stands left of the row's end): its text is its keys
    // less the blanks at its end, taken as they are instead of replayed cell by cell. False,
    // with nothing taken, for any other answer.
    bool TakePlainAnswer(Answer& answer) {
        constexpr auto kLimit = static_cast<std::size_t>(kAnswerCountLimit);
        static_assert(kTextColumn + kAnswerCountLimit - 1 <= kColumns);
        std::size_t count = 0;
        while (count < kLimit && at_ + count < bytes_.size() && IsPlainKey(bytes_[at_ + count])) {
            ++count;
        }
        const bool enter = count < kLimit;
        if (enter && (at_ + count == bytes_.size() || bytes_[at_ + count] != keycodes::kEnter)) {
            return false;
        }
        const auto keys = bytes_.subspan(at_, count + (enter ? 1 : 0));
        app_.keys.insert(app_.keys.end(), keys.begin(), keys.end());
        std::size_t shown = count;
        while (shown > 0 && keys[shown - 1] == kBlank) --shown;
        plainText_ = keys.first(shown);
        at_ += keys.size();
        answer.end = enter ? AnswerEnd::kEnter : AnswerEnd::kLimit;
        return true;
    }

    bool ReadLineEnd(const ScriptAnswer& script, int index, Answer& answer) {
        const std::size_t lineEndAt = at_;
        const Match match = Expect(kAnswerLineEnd);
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
        if (plainText_) {
            app_.texts.append(plainText_->begin(), plainText_->end());
            plainText_.reset();
        } else {
            model_.AppendText(app_.texts);
        }
        answer.textEnd = static_cast<uint32_t>(app_.texts.size());
        ++app_.answerCount;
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
    // One model for every file a thread reads: each answer blanks only what the last one wrote.
    static thread_local AnswerModel model_;
};

thread_local AnswerModel Reader::model_;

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
