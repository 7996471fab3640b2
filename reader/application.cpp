// Reads an answer file with the program's own rules: the labels and line ends of the role's script
// (app/script.h through ScriptOf), each keystroke's count, echo and record (app/answer_entry.h),
// and WriteText's cursor rules on a model of the screen. The answer's text is its cells there.
#include "reader/application.h"

#include <algorithm>

#include "app/answer_entry.h"
#include "platform/terminal/cp437.h"
#include "screen/display.h"
#include "screen/writing.h"

namespace corvo::reader {
namespace {

// What a cell of the answer's model holds beyond its glyph, kept in its attribute byte.
constexpr uint8_t kPlainMark = 0;
constexpr uint8_t kScanCodeMark = 1;  // the scan code of the extended key in the cell before it

struct KeyName {
    uint8_t scanCode;
    std::string_view name;
};

// The PC's extended keys by the scan code that follows their 0.
// clang-format off
constexpr auto kKeyNames = std::to_array<KeyName>({
{3, "<Ctrl-@>"}, {15, "<Shift-Tab>"}, {16, "<Alt-Q>"}, {17, "<Alt-W>"}, {18, "<Alt-E>"},
{19, "<Alt-R>"}, {20, "<Alt-T>"}, {21, "<Alt-Y>"}, {22, "<Alt-U>"}, {23, "<Alt-I>"},
{24, "<Alt-O>"}, {25, "<Alt-P>"}, {30, "<Alt-A>"}, {31, "<Alt-S>"}, {32, "<Alt-D>"},
{33, "<Alt-F>"}, {34, "<Alt-G>"}, {35, "<Alt-H>"}, {36, "<Alt-J>"}, {37, "<Alt-K>"},
{38, "<Alt-L>"}, {44, "<Alt-Z>"}, {45, "<Alt-X>"}, {46, "<Alt-C>"}, {47, "<Alt-V>"},
{48, "<Alt-B>"}, {49, "<Alt-N>"}, {50, "<Alt-M>"}, {59, "<F1>"}, {60, "<F2>"}, {61, "<F3>"},
{62, "<F4>"}, {63, "<F5>"}, {64, "<F6>"}, {65, "<F7>"}, {66, "<F8>"}, {67, "<F9>"},
{68, "<F10>"}, {71, "<Home>"}, {72, "<Up>"}, {73, "<PgUp>"}, {75, "<Left>"}, {77, "<Right>"},
{79, "<End>"}, {80, "<Down>"}, {81, "<PgDn>"}, {82, "<Ins>"}, {83, "<Del>"},
{84, "<Shift-F1>"}, {85, "<Shift-F2>"}, {86, "<Shift-F3>"}, {87, "<Shift-F4>"},
{88, "<Shift-F5>"}, {89, "<Shift-F6>"}, {90, "<Shift-F7>"}, {91, "<Shift-F8>"},
{92, "<Shift-F9>"}, {93, "<Shift-F10>"}, {94, "<Ctrl-F1>"}, {95, "<Ctrl-F2>"},
{96, "<Ctrl-F3>"}, {97, "<Ctrl-F4>"}, {98, "<Ctrl-F5>"}, {99, "<Ctrl-F6>"},
{100, "<Ctrl-F7>"}, {101, "<Ctrl-F8>"}, {102, "<Ctrl-F9>"}, {103, "<Ctrl-F10>"},
{104, "<Alt-F1>"}, {105, "<Alt-F2>"}, {106, "<Alt-F3>"}, {107, "<Alt-F4>"}, {108, "<Alt-F5>"},
{109, "<Alt-F6>"}, {110, "<Alt-F7>"}, {111, "<Alt-F8>"}, {112, "<Alt-F9>"},
{113, "<Alt-F10>"}, {115, "<Ctrl-Left>"}, {116, "<Ctrl-Right>"}, {117, "<Ctrl-End>"},
{118, "<Ctrl-PgDn>"}, {119, "<Ctrl-Home>"}, {120, "<Alt-1>"}, {121, "<Alt-2>"},
{122, "<Alt-3>"}, {123, "<Alt-4>"}, {124, "<Alt-5>"}, {125, "<Alt-6>"}, {126, "<Alt-7>"},
{127, "<Alt-8>"}, {128, "<Alt-9>"}, {129, "<Alt-0>"}, {130, "<Alt-->"}, {131, "<Alt-=>"},
{132, "<Ctrl-PgUp>"}, {133, "<F11>"}, {134, "<F12>"},
});
// clang-format on

constexpr std::array<std::string_view, 256> MakeScanCodeNames() {
    std::array<std::string_view, 256> names{};
    for (const KeyName& key : kKeyNames) names[key.scanCode] = key.name;
    return names;
}
constexpr std::array<std::string_view, 256> kScanCodeNames = MakeScanCodeNames();

// The control codes that take a cell, in caret form; Tab and Esc by name.
// clang-format off
constexpr std::array<std::string_view, 32> kControlNames = {
    "^@", "^A", "^B", "^C", "^D", "^E", "^F", "^G", "^H", "<Tab>", "^J", "^K", "^L", "^M", "^N", "^O",
    "^P", "^Q", "^R", "^S", "^T", "^U", "^V", "^W", "^X", "^Y", "^Z", "<Esc>", "^\\", "^]", "^^", "^_",
};
// clang-format on
constexpr std::string_view kDeleteName = "^?";

constexpr uint8_t kBlank = ' ';

// An extended key by its name, or by its scan code when it has none: "<Key 140>".
void AppendExtendedKeyName(uint8_t scanCode, std::string& text) {
    const std::string_view name = kScanCodeNames[scanCode];
    if (!name.empty()) {
        text += name;
        return;
    }
    text += "<Key ";
    text += std::to_string(scanCode);
    text += '>';
}

int CellOffset(int column, int row) { return (row - 1) * kColumns * 2 + (column - 1) * 2; }

// The rows of the screen that one answer writes on, starting blank.
class AnswerModel {
  public:
    void Start(uint8_t row) {
        for (std::size_t i = 0; i < model_.cells.size(); i += 2) {
            model_.cells[i] = kBlank;
            model_.cells[i + 1] = kPlainMark;
        }
        model_.cursorColumn = kScriptTextColumn;
        model_.cursorRow = row;
        startRow_ = row;
        lowestRow_ = row;
    }

    void Echo(uint8_t character, uint8_t mark) {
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
            int begin = kScriptTextColumn;
            for (int column = 1; column < kScriptTextColumn && column <= end; ++column) {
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
    uint8_t Glyph(int column, int row) const { return model_.cells[CellOffset(column, row)]; }
    uint8_t Mark(int column, int row) const { return model_.cells[CellOffset(column, row) + 1]; }

    int LastShownColumn(int row) const {
        for (int column = kColumns; column >= 1; --column) {
            if (Glyph(column, row) != kBlank) return column;
        }
        return 0;
    }

    // Appends one cell's text; true when the next cell (the extended key's scan code) is part of
    // it and must be skipped.
    bool AppendCell(int column, int row, std::string& text) const {
        const uint8_t glyph = Glyph(column, row);
        if (glyph == kExtendedKey) {
            const int nextColumn = column < kColumns ? column + 1 : 1;
            const int nextRow = column < kColumns ? row : row + 1;
            if (nextRow <= kRows && Mark(nextColumn, nextRow) == kScanCodeMark) {
                AppendExtendedKeyName(Glyph(nextColumn, nextRow), text);
                return true;
            }
        }
        if (glyph < kControlNames.size()) {
            text += kControlNames[glyph];
        } else if (glyph == 127) {
            text += kDeleteName;
        } else {
            text += cp437::kUtf8Glyphs[glyph].View();
        }
        return false;
    }

    DisplayModel model_{};
    int startRow_ = 0;
    int lowestRow_ = 0;
};

enum class Match : uint8_t { kYes, kEnded, kNo };

class Reader {
  public:
    Reader(std::span<const uint8_t> bytes, Application& application)
        : bytes_(bytes), app_(application) {}

    void Run() {
        if (!ReadTitle()) return;
        const RoleScript& script = ScriptOf(app_.role);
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
        for (int16_t role = 0; role < kRoleCount; ++role) {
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
        AnswerEntry entry;
        bool afterLead = false;
        for (;;) {
            if (at_ == bytes_.size()) return EndCutShort(answer, "in " + Named(script, index));
            const uint8_t key = bytes_[at_++];
            app_.keys.push_back(key);
            const Keystroke keystroke = TakeKeystroke(entry, key);
            uint8_t mark = afterLead ? kScanCodeMark : kPlainMark;
            afterLead = key == kExtendedKey && !afterLead;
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
                answer.end = key == kEnterKey ? AnswerEnd::kEnter : AnswerEnd::kLimit;
                break;
            }
        }
        const std::size_t lineEndAt = at_;
        match = Expect(kAnswerLineEnd);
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
        model_.AppendText(app_.texts);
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
    AnswerModel model_;
};

}  // namespace

void ReadApplication(std::span<const uint8_t> bytes, Application& application) {
    application.outcome = Outcome::kNotAnswerFile;
    application.role = -1;
    application.answerCount = 0;
    application.keys.clear();
    application.texts.clear();
    application.problem.clear();
    Reader(bytes, application).Run();
}

}  // namespace corvo::reader
