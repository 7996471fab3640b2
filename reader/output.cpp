// The text and JSON forms of a read application. The answers' texts are already quiet (no control
// codes but the '\n' between rows); the file name is the one outside text, cleaned here. Both
// forms are written through a cursor into the output string, grown ahead of what is written,
// and the labels' and the roles' parts of them are made once per role.
#include "reader/output.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "app/questionnaire.h"
#include "hosts/text/utf8.h"

namespace corvo::reader {
namespace {

// The heading of the one answer that has no label of its own in the file, the applicant's name.
constexpr std::string_view kNameHeading = "Name - ";
constexpr std::string_view kCommentsLabel = "Comments - ";
constexpr std::string_view kCommentIndent = "    ";

// The hexadecimal digits, for JSON's \u00XX and the file name's bytes.
constexpr char kHex[] = "0123456789abcdef";

// The C0 codes, DEL and the C1 codes. C1 counts because some terminals take 0x9B, for one, as the
// start of a control sequence.
bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// A byte that stands for itself in every form: printable ASCII.
constexpr bool IsPlainAscii(char c) { return c >= 0x20 && c < 0x7F; }

bool AllPlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsPlainAscii);
}

// Looks back from the answer to the nearest label, its own included. If that is kCommentsLabel,
// the answer is a row of the comments: with labels "Comments - ", "", "" all three are in the
// block. Another label, or none back to the first answer, means it is not.
bool InCommentBlock(const RoleScript& script, int index) {
    for (int i = index; i >= 0; --i) {
        const std::string_view label = script.answers[static_cast<std::size_t>(i)].label;
        if (label == kCommentsLabel) return true;
        if (!label.empty()) return false;
    }
    return false;
}

// The answer's label as both forms give it: the file's own, and for the one answer outside the
// comment block that has none in the file, the applicant's name, kNameHeading.
std::string_view AnswerLabel(const RoleScript& script, int index) {
    const std::string_view label = script.answers[static_cast<std::size_t>(index)].label;
    return label.empty() && !InCommentBlock(script, index) ? kNameHeading : label;
}

// Writes into the end of a string through a cursor. Room is made before each part (the string
// grown, its size covering the room) and the string is cut back to what was written when the
// writing ends; nothing else touches the string meanwhile.
class Cursor {
  public:
    explicit Cursor(std::string& out) : out_(out), at_(out.data() + out.size()), end_(at_) {}
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    ~Cursor() { out_.resize(static_cast<std::size_t>(at_ - out_.data())); }

    // Makes room for count more bytes, and some more so that small parts do not grow the string
    // each (the string's own growth keeps its reallocations few).
    void Room(std::size_t count) {
        if (static_cast<std::size_t>(end_ - at_) >= count) return;
        const auto written = static_cast<std::size_t>(at_ - out_.data());
        out_.resize(written + std::max(count, kMoreRoom));
        at_ = out_.data() + written;
        end_ = out_.data() + out_.size();
    }

    // Put appends within the room made.
    void Put(char c) { *at_++ = c; }
    void Put(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    // Makes the room and appends.
    void Add(std::string_view text) {
        Room(text.size());
        Put(text);
    }

    // Takes back the blanks at the end of what the string holds.
    void TrimBlanks() {
        while (at_ != out_.data() && at_[-1] == ' ') --at_;
    }
    // Takes back the last count bytes written.
    void Unput(std::size_t count = 1) { at_ -= count; }

  private:
    static constexpr std::size_t kMoreRoom = 1024;
    std::string& out_;
    char* at_;
    char* end_;
};

// Ends the line, without the blanks at its end.
void EndTrimmedLine(Cursor& out) {
    out.TrimBlanks();
    out.Add("\n");
}

// Appends text, each row after the first on a new line behind indent.
void AppendRows(std::string_view text, std::string_view indent, Cursor& out) {
    for (;;) {
        const std::size_t rowEnd = text.find('\n');
        out.Add(text.substr(0, rowEnd));
        if (rowEnd == std::string_view::npos) return;
        EndTrimmedLine(out);
        out.Add(indent);
        text.remove_prefix(rowEnd + 1);
    }
}

// What a byte of a JSON string becomes: 0 for itself, 1 for a backslash before it, 'n' for \n,
// 'u' for \u00XX.
constexpr std::array<uint8_t, 256> MakeJsonEscapes() {
    std::array<uint8_t, 256> escapes{};
    for (int byte = 0; byte < 0x20; ++byte) escapes[static_cast<std::size_t>(byte)] = 'u';
    escapes['\n'] = 'n';
    escapes['"'] = 1;
    escapes['\\'] = 1;
    return escapes;
}
constexpr std::array<uint8_t, 256> kJsonEscapes = MakeJsonEscapes();

// The longest form of a byte in a JSON string: \u00XX.
constexpr std::size_t kMostJsonBytes = 6;

// The room a JSON string of the text takes at most, with its quotes.
constexpr std::size_t JsonRoom(std::string_view text) { return text.size() * kMostJsonBytes + 2; }

// Puts the text as a JSON string within the room made for it.
void PutJsonStringInRoom(std::string_view text, Cursor& out) {
    out.Put('"');
    while (!text.empty()) {
        std::size_t plain = 0;
        while (plain < text.size() && kJsonEscapes[static_cast<uint8_t>(text[plain])] == 0) {
            ++plain;
        }
        out.Put(text.substr(0, plain));
        if (plain == text.size()) break;
        const auto byte = static_cast<uint8_t>(text[plain]);
        out.Put('\\');
        switch (kJsonEscapes[byte]) {
            case 'n':
                out.Put('n');
                break;
            case 'u':
                out.Put("u00");
                out.Put(kHex[byte >> 4]);
                out.Put(kHex[byte & 15]);
                break;
            default:
                out.Put(static_cast<char>(byte));
                break;
        }
        text.remove_prefix(plain + 1);
    }
    out.Put('"');
}

void PutJsonString(std::string_view text, Cursor& out) {
    out.Room(JsonRoom(text));
    PutJsonStringInRoom(text, out);
}

std::string JsonString(std::string_view text) {
    std::string json;
    {
        Cursor out(json);
        PutJsonString(text, out);
    }
    return json;
}

// Each key's number and a comma after it, as the JSON's list of keys writes them.
struct KeyNumber {
    std::array<char, 4> text{};
    uint8_t length = 0;
};
constexpr std::array<KeyNumber, 256> MakeKeyNumbers() {
    std::array<KeyNumber, 256> numbers{};
    for (int key = 0; key < 256; ++key) {
        KeyNumber& number = numbers[static_cast<std::size_t>(key)];
        if (key >= 100) number.text[number.length++] = static_cast<char>('0' + key / 100);
        if (key >= 10) number.text[number.length++] = static_cast<char>('0' + key / 10 % 10);
        number.text[number.length++] = static_cast<char>('0' + key % 10);
        number.text[number.length++] = ',';
    }
    return numbers;
}
constexpr std::array<KeyNumber, 256> kKeyNumbers = MakeKeyNumbers();

// The room the keys' numbers take at most.
constexpr std::size_t KeysRoom(std::span<const uint8_t> keys) {
    return keys.size() * sizeof(KeyNumber::text);
}

// Puts the keys' numbers, commas between them, within the room made for them.
void PutKeysInRoom(std::span<const uint8_t> keys, Cursor& out) {
    for (const uint8_t key : keys) {
        const KeyNumber& number = kKeyNumbers[key];
        out.Put(std::string_view(number.text.data(), number.text.size()));
        out.Unput(number.text.size() - number.length);
    }
    if (!keys.empty()) out.Unput();  // the comma after the last key
}

// What follows an answer's keys in its JSON object: the end and the object's close.
constexpr std::string_view kKeysOpen = ",\"keys\":[";
constexpr std::string_view AnswerTail(AnswerEnd end) {
    switch (end) {
        case AnswerEnd::kEnter:
            return "],\"end\":\"enter\"}";
        case AnswerEnd::kLimit:
            return "],\"end\":\"limit\"}";
        case AnswerEnd::kCutShort:
            return "],\"end\":\"cut short\"}";
    }
    return "";
}
constexpr std::size_t kLongestAnswerTail = AnswerTail(AnswerEnd::kCutShort).size();

// The parts of both forms that a role's script fixes, made once.
struct RoleForms {
    struct AnswerForm {
        std::string_view label;    // the file's own label
        std::string_view heading;  // the label the text gives a row outside the comment block
        std::string indent;        // behind which the answer's later rows stand
        bool inComments = false;
        std::string json;  // {"label":...,"text":
    };
    std::string textTitle;  // ": " and the title's line
    std::string jsonRole;   // ,"role":...,"title":...,"complete":
    std::array<AnswerForm, kAnswersPerScript> answers;
};

std::array<RoleForms, kRoleCount> MakeRoleForms() {
    std::array<RoleForms, kRoleCount> forms;
    for (const Role role : kAllRoles) {
        const RoleScript& script = ScriptOf(role);
        RoleForms& form = forms[RoleIndex(role)];
        form.textTitle = ": " + std::string(script.title) + "\n";
        form.jsonRole = ",\"role\":" + JsonString(RoleName(role)) +
                        ",\"title\":" + JsonString(script.title) + ",\"complete\":";
        for (int index = 0; index < kAnswersPerScript; ++index) {
            RoleForms::AnswerForm& answer = form.answers[static_cast<std::size_t>(index)];
            answer.label = script.answers[static_cast<std::size_t>(index)].label;
            answer.heading = AnswerLabel(script, index);
            answer.inComments = InCommentBlock(script, index);
            answer.indent = answer.inComments ? std::string(kCommentIndent)
                                              : std::string(answer.heading.size(), ' ');
            answer.json = "{\"label\":" + JsonString(answer.heading) + ",\"text\":";
        }
    }
    return forms;
}

const RoleForms& FormsOf(Role role) {
    static const std::array<RoleForms, kRoleCount> kForms = MakeRoleForms();
    return kForms[RoleIndex(role)];
}

}  // namespace

void AppendShownName(std::string_view name, std::string& out) {
    if (AllPlainAscii(name)) {
        out += name;
        return;
    }
    while (!name.empty()) {
        const auto length =
            static_cast<std::size_t>(utf8::SequenceLength(static_cast<uint8_t>(name[0])));
        const std::optional<char32_t> code = length == 0 || length > name.size()
                                                 ? std::nullopt
                                                 : utf8::Decode(name.substr(0, length));
        if (!code || IsControl(*code)) {
            out += '?';
            name.remove_prefix(code ? length : 1);
        } else {
            out += name.substr(0, length);
            name.remove_prefix(length);
        }
    }
}

bool NameAsUnicode(std::string_view name, std::string& out) {
    bool whole = true;
    while (!name.empty()) {
        const auto length =
            static_cast<std::size_t>(utf8::SequenceLength(static_cast<uint8_t>(name[0])));
        const std::optional<char32_t> code = length == 0 || length > name.size()
                                                 ? std::nullopt
                                                 : utf8::Decode(name.substr(0, length));
        if (!code) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            name.remove_prefix(1);
            whole = false;
        } else {
            out += name.substr(0, length);
            name.remove_prefix(length);
        }
    }
    return whole;
}

void AppendText(std::string_view fileName, const Application& application, std::string& out) {
    AppendShownName(fileName, out);
    const RoleForms& forms = FormsOf(*application.role);
    Cursor cursor(out);
    cursor.Add(forms.textTitle);
    for (int index = 0; index < application.answerCount; ++index) {
        const Answer& answer = application.answers[static_cast<std::size_t>(index)];
        const RoleForms::AnswerForm& form = forms.answers[static_cast<std::size_t>(index)];
        if (form.inComments) {
            if (!form.label.empty()) {
                cursor.Add(form.label);
                EndTrimmedLine(cursor);
            }
            cursor.Add(kCommentIndent);
        } else {
            cursor.Add(form.heading);
        }
        AppendRows(application.TextOf(answer), form.indent, cursor);
        EndTrimmedLine(cursor);
    }
    if (application.outcome == Outcome::kCutShort) {
        cursor.Add("-- ");
        cursor.Add(application.problem);
        cursor.Add("\n");
    }
}

void AppendJson(std::string_view fileName, const Application& application, std::string& out) {
    const RoleForms& forms = FormsOf(*application.role);
    Cursor cursor(out);
    cursor.Add("{\"file\":");
    bool whole = true;
    if (AllPlainAscii(fileName)) {
        PutJsonString(fileName, cursor);
    } else {
        std::string name;
        whole = NameAsUnicode(fileName, name);
        PutJsonString(name, cursor);
    }
    if (!whole) {
        cursor.Add(",\"fileBytes\":\"");
        cursor.Room(2 * fileName.size() + 1);
        for (const char c : fileName) {
            cursor.Put(kHex[static_cast<uint8_t>(c) >> 4]);
            cursor.Put(kHex[static_cast<uint8_t>(c) & 15]);
        }
        cursor.Put('"');
    }
    cursor.Add(forms.jsonRole);
    cursor.Add(application.outcome == Outcome::kComplete ? "true" : "false");
    if (!application.problem.empty()) {
        cursor.Add(",\"problem\":");
        PutJsonString(application.problem, cursor);
    }
    cursor.Add(",\"answers\":[");
    for (int index = 0; index < application.answerCount; ++index) {
        const Answer& answer = application.answers[static_cast<std::size_t>(index)];
        const std::string_view label = forms.answers[static_cast<std::size_t>(index)].json;
        const std::string_view text = application.TextOf(answer);
        const std::span<const uint8_t> keys = application.KeysOf(answer);
        // The whole object's room at once.
        cursor.Room(1 + label.size() + JsonRoom(text) + kKeysOpen.size() + KeysRoom(keys) +
                    kLongestAnswerTail);
        if (index > 0) cursor.Put(',');
        cursor.Put(label);
        PutJsonStringInRoom(text, cursor);
        cursor.Put(kKeysOpen);
        PutKeysInRoom(keys, cursor);
        cursor.Put(AnswerTail(answer.end));
    }
    cursor.Add("]}\n");
}

}  // namespace corvo::reader
