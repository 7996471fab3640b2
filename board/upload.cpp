// The upload's checks and the small JSON the board answers with.
#include "board/upload.h"

#include <ctime>

namespace corvo::board {

// Judges an upload's body and its idempotency key, and builds the JSON strings and UTC times. The
// size checks come before the parser runs, so an empty or oversized body leaves application as the
// previous call left it. A refusal carries its problem, and the filing fields are set only on
// acceptance.
UploadCheck CheckUpload(std::span<const uint8_t> body, reader::Application& application) {
    UploadCheck check;
    if (body.empty()) {
        check.problem = "the body is empty: send the answer file's bytes";
        return check;
    }
    if (body.size() > reader::kMaxApplicationBytes) {
        check.problem = "the body is larger than any application";
        return check;
    }
    reader::ReadApplication(body, application);
    if (application.outcome != reader::Outcome::kComplete) {
        check.problem = application.problem;
        return check;
    }
    check.accepted = true;
    // Dereferencing role relies on the complete outcome checked above.
    check.role = reader::RoleName(*application.role);
    // The handle and the name are the first two answers of every role's script.
    check.handle = std::string(application.TextOf(application.answers[0]));
    // The strings own their bytes, so they outlive the next reuse of application's buffers.
    check.name = std::string(application.TextOf(application.answers[1]));
    return check;
}

bool IsIdempotencyKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxIdempotencyKeyBytes) return false;
    for (const char c : key) {
        // Bytes from 0x80 up fail whether char is signed (below the space) or unsigned (above the
        // tilde).
        if (c <= ' ' || c > '~') return false;
    }
    return true;
}

void AppendJsonString(std::string_view text, std::string& out) {
    constexpr std::string_view kHex = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string IsoTime(int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40] = {};
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    const int fraction = static_cast<int>(ms % 1000);
    std::string out(text, length);
    out += '.';
    // Leading zeros are kept: 5007 ms gives second 5 and fraction 7, written ".007".
    out += static_cast<char>('0' + fraction / 100);
    out += static_cast<char>('0' + fraction / 10 % 10);
    out += static_cast<char>('0' + fraction % 10);
    out += 'Z';
    return out;
}

}  // namespace corvo::board
