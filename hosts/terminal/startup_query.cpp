// The start-up query: the colour-depth decision in its order (setting, COLORTERM, TERM, the
// terminal's answers), the query's bytes, the reader of the answers (DA1, XTVERSION, DECRQSS)
// and the bytes that give the terminal back.
#include "hosts/terminal/startup_query.h"

#include <cstring>

namespace corvo::terminal {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';
// Longer than this, a sequence is no answer to the query.
constexpr std::size_t kMaxAnswerBytes = 256;
// The RGB colour of the check: unlikely to be the nearest of any palette.
constexpr std::string_view kRgbProbe = "\x1b[38;2;1;2;3m";
constexpr std::string_view kAskRgb = "\x1bP$qm\x1b\\";
constexpr std::string_view kAskVersion = "\x1b[>0q";
constexpr std::string_view kAskCursorShape = "\x1bP$q q\x1b\\";
constexpr std::string_view kAskDeviceAttributes = "\x1b[c";
// The introducers of the status strings that answer: XTVERSION, DECRQSS valid and invalid.
constexpr std::string_view kVersionIntroducer = ">|";
constexpr std::string_view kValidIntroducer = "1$r";
constexpr std::string_view kInvalidIntroducer = "0$r";

bool Contains(const char* text, const char* part) {
    return text != nullptr && std::strstr(text, part) != nullptr;
}

bool Is(const char* text, const char* value) {
    return text != nullptr && std::strcmp(text, value) == 0;
}

enum class Match { kNo, kPartial, kYes };

// Whether text, which starts with Esc, starts with an answer; length is its length on kYes.
Match MatchAnswer(std::string_view text, std::size_t& length) {
    if (text.size() < 2) return Match::kPartial;
    if (text[1] == '[') {  // device attributes: ESC [ ? digits and semicolons c
        if (text.size() < 3) return Match::kPartial;
        if (text[2] != '?') return Match::kNo;
        for (std::size_t i = 3; i < text.size() && i < kMaxAnswerBytes; ++i) {
            const char c = text[i];
            if (c == 'c') {
                length = i + 1;
                return Match::kYes;
            }
            if ((c < '0' || c > '9') && c != ';') return Match::kNo;
        }
        return text.size() < kMaxAnswerBytes ? Match::kPartial : Match::kNo;
    }
    if (text[1] != 'P') return Match::kNo;
    // A status string: one of the introducers, then anything up to ST (ESC \) or BEL.
    const std::string_view body = text.substr(2);
    bool introduced = false;
    for (std::string_view introducer : {kVersionIntroducer, kValidIntroducer, kInvalidIntroducer}) {
        const std::size_t n = std::min(body.size(), introducer.size());
        if (body.substr(0, n) != introducer.substr(0, n)) continue;
        if (body.size() < introducer.size()) return Match::kPartial;
        introduced = true;
    }
    if (!introduced) return Match::kNo;
    for (std::size_t i = 2; i < text.size() && i < kMaxAnswerBytes; ++i) {
        if (text[i] == kBel) {
            length = i + 1;
            return Match::kYes;
        }
        if (text[i] == kEsc) {
            if (i + 1 == text.size()) return Match::kPartial;
            if (text[i + 1] != '\\') return Match::kNo;
            length = i + 2;
            return Match::kYes;
        }
    }
    return text.size() < kMaxAnswerBytes ? Match::kPartial : Match::kNo;
}

}  // namespace

std::optional<ColourSetting> ParseColourSetting(const char* value) {
    if (value == nullptr || *value == '\0') return ColourSetting::kNone;
    if (Is(value, "24bit")) return ColourSetting::kTrueColour;
    if (Is(value, "256")) return ColourSetting::kXterm256;
    return std::nullopt;
}

std::optional<ColourDepth> DepthFromEnvironment(ColourSetting setting, const char* colorTerm,
                                                const char* term) {
    if (setting == ColourSetting::kTrueColour) return ColourDepth::kTrueColour;
    if (setting == ColourSetting::kXterm256) return ColourDepth::kXterm256;
    if (Contains(colorTerm, "truecolor") || Contains(colorTerm, "24bit")) {
        return ColourDepth::kTrueColour;
    }
    if (Contains(term, "-direct") || Contains(term, "truecolor") || Contains(term, "24bit")) {
        return ColourDepth::kTrueColour;
    }
    if (Is(term, "linux")) return ColourDepth::kLinuxConsole;
    return std::nullopt;
}

ColourDepth DepthFromAnswers(const QueryAnswers& answers) {
    // tmux takes 24-bit colour from every program and converts it for the terminal outside.
    if (answers.version.rfind("tmux ", 0) == 0) return ColourDepth::kTrueColour;
    if (answers.rgbColours == true) return ColourDepth::kTrueColour;
    return ColourDepth::kXterm256;
}

bool QueryWanted(ColourSetting setting, const char* term) {
    return setting == ColourSetting::kNone && !Is(term, "linux");
}

std::string QueryBytes(bool askColour) {
    std::string bytes;
    if (askColour) {
        bytes += kAskVersion;
        bytes += kRgbProbe;
        bytes += kAskRgb;
        bytes += "\x1b[0m";
    }
    bytes += kAskCursorShape;
    bytes += kAskDeviceAttributes;
    return bytes;
}

QueryReader::QueryReader(bool askedColour) {
    if (askedColour) unanswered_.push_back(Kind::kRgbColours);
    unanswered_.push_back(Kind::kCursorShape);
}

void QueryReader::Feed(std::string_view bytes, uint64_t nowNs) {
    Timeout(nowNs);
    if (held_.empty()) heldSinceNs_ = nowNs;
    held_ += bytes;
    Scan();
}

void QueryReader::Timeout(uint64_t nowNs) {
    if (!held_.empty() && nowNs >= DeadlineNs()) Release();
}

void QueryReader::Release() {
    keys_ += held_;
    held_.clear();
}

std::string QueryReader::TakeKeys() {
    std::string keys;
    keys.swap(keys_);
    return keys;
}

void QueryReader::Scan() {
    std::size_t i = 0;
    while (i < held_.size()) {
        if (held_[i] != kEsc) {
            keys_ += held_[i++];
            continue;
        }
        std::size_t length = 0;
        const Match match = MatchAnswer(std::string_view(held_).substr(i), length);
        if (match == Match::kPartial) break;
        if (match == Match::kNo) {
            keys_ += held_[i++];
            continue;
        }
        Answer(std::string_view(held_).substr(i, length));
        i += length;
    }
    held_.erase(0, i);
}

void QueryReader::Answer(std::string_view reply) {
    if (reply[1] == '[') {
        answers_.fenced = true;
        return;
    }
    // The content between the introducer and the string terminator.
    std::string_view content = reply.substr(2);
    content.remove_suffix(content.back() == kBel ? 1 : 2);
    if (content.substr(0, kVersionIntroducer.size()) == kVersionIntroducer) {
        answers_.version = std::string(content.substr(kVersionIntroducer.size()));
        return;
    }
    const bool valid = content.substr(0, kValidIntroducer.size()) == kValidIntroducer;
    StatusString(valid, content.substr(kValidIntroducer.size()));
}

void QueryReader::StatusString(bool valid, std::string_view content) {
    // A valid answer says what it is by its final; an invalid one answers the oldest question.
    Kind kind = unanswered_.empty() ? Kind::kCursorShape : unanswered_.front();
    if (valid && content.size() >= 2 && content.substr(content.size() - 2) == " q") {
        kind = Kind::kCursorShape;
    } else if (valid && !content.empty() && content.back() == 'm') {
        kind = Kind::kRgbColours;
    } else if (valid) {
        return;  // an answer to nothing that was asked
    }
    for (auto it = unanswered_.begin(); it != unanswered_.end(); ++it) {
        if (*it == kind) {
            unanswered_.erase(it);
            break;
        }
    }
    if (kind == Kind::kRgbColours) {
        // Reported back as set: the colour's three components, after 38;2 or 38:2.
        answers_.rgbColours = valid && (content.find("1:2:3") != std::string_view::npos ||
                                        content.find("1;2;3") != std::string_view::npos);
        return;
    }
    if (!valid) return;
    int shape = 0;
    for (char c : content.substr(0, content.size() - 2)) {
        if (c < '0' || c > '9' || shape > 6) return;
        shape = shape * 10 + (c - '0');
    }
    if (shape <= 6) answers_.cursorShape = shape;
}

std::string RestoreBytes(int cursorShape, bool linuxPalette) {
    // A sequence cut short by a crash is cancelled first.
    std::string bytes = "\x18\x1b[0m\x1b[";
    bytes += static_cast<char>('0' + (cursorShape >= 0 && cursorShape <= 6 ? cursorShape : 0));
    bytes += " q\x1b[?25h";
    if (linuxPalette) bytes += "\x1b]R";
    bytes += "\x1b[?1049l";
    return bytes;
}

}  // namespace corvo::terminal
