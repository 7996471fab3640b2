// What the board checks in an upload before it stores anything: the body must be a complete
// application as corvo-read reads it, and the idempotency key, when sent, a short printable
// token. Pure: bytes in, a verdict out; the fuzz target drives it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "reader/application.h"

namespace corvo::board {

// The longest Idempotency-Key taken; the page sends 32 hexadecimal digits.
constexpr std::size_t kMaxIdempotencyKeyBytes = 128;

struct UploadCheck {
    bool accepted = false;
    std::string problem;  // the reason for a refusal, one line; empty when accepted
    // With an accepted upload, what the board files it under.
    std::string_view role;
    std::string handle;
    std::string name;
};

// Reads the body through the reader's parser, reusing application's buffers.
UploadCheck CheckUpload(std::span<const uint8_t> body, reader::Application& application);

// Whether the key is one the board keeps: 1 to 128 bytes of visible ASCII.
bool IsIdempotencyKey(std::string_view key);

// Appends text (UTF-8, as the reader gives it) as a JSON string with its quotes.
void AppendJsonString(std::string_view text, std::string& out);

// "2027-01-02T21:30:00.123Z" for the milliseconds since 1970 UTC.
std::string IsoTime(int64_t ms);

}  // namespace corvo::board
