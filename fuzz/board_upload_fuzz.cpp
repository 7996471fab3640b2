// Fuzzes the board's check of an upload's body with any bytes: it must never crash, accept
// exactly what the reader reads as complete, give a reason for every refusal, and the JSON the
// board answers with (the reason, the handle and the name) must hold no raw control byte and end
// in its closing quote. The first bytes also go through the idempotency key's check, which must
// take only visible ASCII.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "board/upload.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

void CheckJsonString(std::string_view text) {
    std::string json;
    corvo::board::AppendJsonString(text, json);
    Require(json.size() >= 2 && json.front() == '"' && json.back() == '"');
    bool escaped = false;
    for (std::size_t i = 1; i + 1 < json.size(); ++i) {
        const auto byte = static_cast<uint8_t>(json[i]);
        Require(byte >= 0x20 && byte != 0x7f);
        if (escaped) {
            escaped = false;
        } else if (json[i] == '\\') {
            escaped = true;
        } else {
            Require(json[i] != '"');
        }
    }
    Require(!escaped);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static corvo::reader::Application application;  // reused, as the board's threads reuse none
    const std::span<const uint8_t> body(data, size);
    const corvo::board::UploadCheck check = corvo::board::CheckUpload(body, application);
    Require(check.accepted ==
            (size > 0 && application.outcome == corvo::reader::Outcome::kComplete));
    Require(check.accepted == check.problem.empty());
    CheckJsonString(check.problem);
    if (check.accepted) {
        Require(!check.role.empty());
        CheckJsonString(check.handle);
        CheckJsonString(check.name);
    }

    const std::string_view key(reinterpret_cast<const char*>(data),
                               size < corvo::board::kMaxIdempotencyKeyBytes + 2
                                   ? size
                                   : corvo::board::kMaxIdempotencyKeyBytes + 2);
    if (corvo::board::IsIdempotencyKey(key)) {
        Require(!key.empty() && key.size() <= corvo::board::kMaxIdempotencyKeyBytes);
        for (const char c : key) Require(c > ' ' && c <= '~');
    }
    return 0;
}
