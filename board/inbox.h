// The members' inbox over the board's storage: the members' API (every call with a member's
// bearer token; the list newest first and paged, one application's file or its JSON, marking
// read and archiving) as a pure answer to a request, and the export of the applications into a
// folder for corvo-read. The HTTP server hands requests here and sends the answers as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "board/attempt_limit.h"
#include "board/storage.h"

namespace corvo::board {

// Where the members' API answers: this path and every path beneath it.
constexpr std::string_view kInboxPath = "/api/applications";
constexpr int kDefaultPageSize = 50;
constexpr int kMaxPageSize = 200;
// Refused tokens an address may present within kRefusalWindow before it is refused outright.
constexpr int kRefusalsPerWindow = 10;
constexpr std::chrono::seconds kRefusalWindow{600};

bool IsInboxPath(std::string_view path);

struct InboxRequest {
    std::string_view method;
    std::string_view path;
    std::string_view authorization;  // the Authorization header as sent; empty when none
    std::string_view format;         // ?format=
    std::string_view limit;          // ?limit=
    std::string_view before;         // ?before=, the "next" of the page before
    std::string address;             // the peer's address, for the refused tokens' limit
};

struct InboxAnswer {
    unsigned status = 404;
    std::string contentType = "application/json";
    std::string body;
    std::string disposition;  // Content-Disposition when the body is a file
    std::string allow;        // Allow with a 405
    int64_t retryAfterS = 0;  // Retry-After with a 429
    bool challenge = false;   // WWW-Authenticate: Bearer with a 401
};

InboxAnswer AnswerInbox(Storage& storage, AttemptLimit& refusals, const InboxRequest& request,
                        AttemptLimit::Clock::time_point now);

// The name a file goes by: HANDLE.app for the download, RECEIPT-HANDLE.app in an export. The
// handle keeps its letters, digits, '.', '_' and '-' (others become '_', at most 64 of them,
// never a leading '.'); an empty one is "application".
std::string DownloadName(std::string_view handle);
std::string ExportName(std::string_view receipt, std::string_view handle);

// A time on the command line, UTC: 2027-01-02, 2027-01-02T21:30, 2027-01-02T21:30:05 (a 'Z' or a
// space for the 'T' taken too). Milliseconds since 1970, or nothing when it is no such time.
std::optional<int64_t> ParseTime(std::string_view text);

// Writes each application received at sinceMs or later (all without it) into the folder as
// RECEIPT-HANDLE.app, each file whole or not at all. An empty text or what failed; `written`
// counts the files.
std::string ExportApplications(Storage& storage, const std::string& folder,
                               std::optional<int64_t> sinceMs, int& written);

}  // namespace corvo::board
