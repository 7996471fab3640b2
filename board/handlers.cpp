// The board's handlers: the upload (checked, then stored in one transaction, then its notice
// queued), the members' API (board/inbox.h), board.json (where the page finds the API), and the
// site's files.
#include "board/handlers.h"

#include <microhttpd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>

#include "board/attempt_limit.h"
#include "board/inbox.h"
#include "board/on_receive.h"
#include "board/rate_limit.h"
#include "board/site.h"
#include "board/storage.h"
#include "board/upload.h"

namespace corvo::board {
namespace {

// The upload path is written out here, while BoardRoutes registers the route from kUploadPath: a
// change to one needs the same change to the other.
constexpr std::string_view kBoardJson =
    "{\"name\":\"Hollowmere\",\"upload\":\"/api/applications\"}\n";

// Serves a new application and a repeated one alike; only the status tells them apart. The quotes
// around both values come from AppendJsonString, so none are written here.
Response ReceiptResponse(unsigned status, const Receipt& receipt) {
    Response response;
    response.status = status;
    response.body = "{\"receipt\":";
    AppendJsonString(receipt.code, response.body);
    response.body += ",\"received\":";
    AppendJsonString(IsoTime(receipt.receivedMs), response.body);
    response.body += "}\n";
    return response;
}

// Judges an upload by its headers and address alone, without reading the body; an empty result
// lets it go on to HandleUpload. The rate limit comes last, so a request refused for its length or
// its key never reaches Take.
std::optional<Response> AdmitUpload(Board& board, const Request& request) {
    // A body sent with a Transfer-Encoding is refused even if a length came too, since the size
    // check below needs a length declared beforehand. This return also makes it valid to
    // dereference contentLength afterwards.
    if (!request.Header(MHD_HTTP_HEADER_TRANSFER_ENCODING).empty() || !request.contentLength) {
        return ErrorResponse(MHD_HTTP_LENGTH_REQUIRED,
                             "Content-Length is required: send the file's bytes in one body");
    }
    // A body of exactly the limit passes; one byte more is refused.
    if (*request.contentLength > board.maxUploadBytes) {
        return ErrorResponse(MHD_HTTP_CONTENT_TOO_LARGE,
                             "the body is larger than any application (" +
                                 std::to_string(board.maxUploadBytes) + " bytes at most)");
    }
    const std::string_view key = request.Header("Idempotency-Key");
    // The key is optional, and an empty header counts as none.
    if (!key.empty() && !IsIdempotencyKey(key)) {
        return ErrorResponse(MHD_HTTP_BAD_REQUEST,
                             "the Idempotency-Key must be 1 to 128 visible ASCII characters");
    }
    if (board.uploads) {
        // A result above zero is the number of seconds to wait, sent back as Retry-After;
        // otherwise the upload is admitted.
        const int64_t wait = board.uploads->Take(request.address, RateLimit::Clock::now());
        if (wait > 0) {
            Response refusal = ErrorResponse(MHD_HTTP_TOO_MANY_REQUESTS,
                                             "too many uploads from this address: try later");
            refusal.headers.emplace_back(MHD_HTTP_HEADER_RETRY_AFTER, std::to_string(wait));
            return refusal;
        }
    }
    return std::nullopt;
}

// The body is checked before anything is stored, and the check's role, handle and name go into the
// record beside the raw bytes.
Response HandleUpload(Board& board, Request& request) {
    reader::Application application;
    const UploadCheck check = CheckUpload(request.body, application);
    if (!check.accepted) return ErrorResponse(MHD_HTTP_BAD_REQUEST, check.problem);
    // A board without storage still checks the file, then answers with a fixed receipt and keeps
    // nothing.
    if (!board.storage) {
        return ReceiptResponse(MHD_HTTP_CREATED, {.code = "00000-00000", .receivedMs = 0});
    }
    const StoreResult stored =
        board.storage->Store({.bytes = request.body,
                              .role = check.role,
                              .handle = check.handle,
                              .name = check.name,
                              .idempotencyKey = request.Header("Idempotency-Key")});
    // The switch has no default, so a compiler can warn when a new status is left without a case.
    switch (stored.status) {
        case StoreStatus::kStored:
            // The notice runs after the answer, on a thread of its own: whatever the program
            // does, the application is stored and the sender has its receipt.
            if (board.onReceive) {
                // The bytes are copied into a string, so the notice need not hold on to the
                // request's body.
                board.onReceive->Notify(stored.receipt.code, check.handle,
                                        std::string(request.body.begin(), request.body.end()));
            }
            return ReceiptResponse(MHD_HTTP_CREATED, stored.receipt);
        // A repeat gets its receipt with 200 instead of 201 and queues no notice, so a client that
        // retries with its key does not set off a second one.
        case StoreStatus::kRepeated:
            return ReceiptResponse(MHD_HTTP_OK, stored.receipt);
        case StoreStatus::kKeyReused:
            return ErrorResponse(MHD_HTTP_CONFLICT,
                                 "this Idempotency-Key came with another file before");
        case StoreStatus::kFull:
            return ErrorResponse(MHD_HTTP_INSUFFICIENT_STORAGE,
                                 "the board's storage is full: nothing was stored");
        // Leaves the switch for the shared ending below: the detail goes to the board's own error
        // output, and the client gets only a general sentence.
        case StoreStatus::kFailed:
            break;
    }
    std::fprintf(stderr, "corvo-board: %s\n", stored.error.c_str());
    return ErrorResponse(MHD_HTTP_INTERNAL_SERVER_ERROR, "the board could not store it");
}

// Whether the client takes gzip: a "gzip" coding in Accept-Encoding not given q=0.
bool TakesGzip(std::string_view accepted) {
    // Takes one item off the front of the list each round. For "br, gzip;q=0.5" the first round
    // passes over br; the second strips the space, finds gzip, reads 0.5 and returns true.
    while (!accepted.empty()) {
        const std::size_t comma = accepted.find(',');
        std::string_view item = accepted.substr(0, comma);
        accepted =
            comma == std::string_view::npos ? std::string_view() : accepted.substr(comma + 1);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        // With no semicolon the position is npos, and the substr below then takes the whole item
        // as the coding.
        const std::size_t semicolon = item.find(';');
        std::string_view coding = item.substr(0, semicolon);
        while (!coding.empty() && coding.back() == ' ') coding.remove_suffix(1);
        // Other codings, the wildcard * among them, are passed over; a list without gzip ends in
        // false and the client gets the plain file.
        if (coding != "gzip") continue;
        if (semicolon == std::string_view::npos) return true;
        std::string_view parameter = item.substr(semicolon + 1);
        while (!parameter.empty() && parameter.front() == ' ') parameter.remove_prefix(1);
        // The first gzip item decides. A parameter that is not a q value does not count against
        // it.
        if (!parameter.starts_with("q=")) return true;
        // strtod needs a terminated string, hence the copy. Both q=0 and q=0.000 give zero and so
        // refuse gzip; q=0.1 accepts it.
        return std::strtod(std::string(parameter.substr(2)).c_str(), nullptr) > 0;
    }
    return false;
}

// A found file comes with an open descriptor, which must either leave in the response or be closed
// here. The compressed copy is used when the file allows it, the client takes it and Gzipped
// returns one; otherwise the file itself is sent.
Response HandleSiteFile(Board& board, Request& request) {
    if (!board.site) return ErrorResponse(MHD_HTTP_NOT_FOUND, "this board serves no site");
    SiteFile file;
    switch (board.site->Find(request.path, file)) {
        case SiteStatus::kFound:
            break;
        case SiteStatus::kNotFound:
            return ErrorResponse(MHD_HTTP_NOT_FOUND, "no such file");
        case SiteStatus::kRefused:
            return ErrorResponse(MHD_HTTP_FORBIDDEN, "the path leaves the site");
    }
    Response response;
    response.type = std::string(file.type);
    // no-cache lets a browser keep the file but makes it ask again before each use, so a changed
    // site shows at once.
    response.headers.emplace_back(MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
    if (file.compressible) {
        // Set on the plain answer too: a shared cache must learn from either form that the answer
        // depends on Accept-Encoding, or it could hand gzip to a client that cannot read it.
        response.headers.emplace_back(MHD_HTTP_HEADER_VARY, MHD_HTTP_HEADER_ACCEPT_ENCODING);
        if (TakesGzip(request.Header(MHD_HTTP_HEADER_ACCEPT_ENCODING))) {
            response.shared = board.site->Gzipped(request.path, file);
        }
    }
    if (response.shared) {
        // The compressed bytes replace the file, so its descriptor does not travel with the
        // response and would leak if left open.
        close(file.fd);
        response.headers.emplace_back(MHD_HTTP_HEADER_CONTENT_ENCODING, "gzip");
    } else {
        // The descriptor passes to the response here and must not be closed in this function.
        response.fd = file.fd;
        response.fdSize = file.size;
    }
    return response;
}

// Translates between HTTP and AnswerInbox: it gathers the headers, query values and address the
// inbox needs, then turns the answer's fields into a response. One handler serves all the inbox
// routes, so the method and path go along to tell them apart.
Response HandleInbox(Board& board, Request& request) {
    // Both parts are needed: the storage to read from and the count of refused tokens per address.
    // Lacking either, the board answers as if the inbox did not exist.
    if (!board.storage || !board.refusals) {
        return ErrorResponse(MHD_HTTP_NOT_FOUND, "this board has no members' inbox");
    }
    const InboxAnswer answer = AnswerInbox(*board.storage, *board.refusals,
                                           {.method = request.method,
                                            .path = request.path,
                                            .authorization = request.Header("Authorization"),
                                            .format = request.Query("format"),
                                            .limit = request.Query("limit"),
                                            .before = request.Query("before"),
                                            .address = request.address},
                                           AttemptLimit::Clock::now());
    Response response;
    response.status = answer.status;
    response.type = answer.contentType;
    response.body = answer.body;
    // What a member reads is never kept by a cache along the way.
    response.headers.emplace_back(MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    // An empty field means the header is left out, here and for Allow below.
    if (!answer.disposition.empty()) {
        response.headers.emplace_back(MHD_HTTP_HEADER_CONTENT_DISPOSITION, answer.disposition);
    }
    if (!answer.allow.empty()) response.headers.emplace_back(MHD_HTTP_HEADER_ALLOW, answer.allow);
    if (answer.retryAfterS > 0) {
        response.headers.emplace_back(MHD_HTTP_HEADER_RETRY_AFTER,
                                      std::to_string(answer.retryAfterS));
    }
    // HTTP asks that a 401 name the scheme to use; a bearer token is the one named here.
    if (answer.challenge) {
        response.headers.emplace_back(MHD_HTTP_HEADER_WWW_AUTHENTICATE,
                                      "Bearer realm=\"corvo-board\"");
    }
    return response;
}

}  // namespace

// An absent header reads as empty, so callers cannot tell it from one sent without a value. The
// null check is needed because a string_view must not be built from a null pointer. The view
// points into the connection's memory and must not outlive the request.
std::string_view Request::Header(const char* name) const {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? std::string_view(value) : std::string_view();
}

// Works as Header does, for the arguments after the question mark; a missing argument and one
// without a value both read as empty.
std::string_view Request::Query(const char* name) const {
    const char* value = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, name);
    return value ? std::string_view(value) : std::string_view();
}

// The shared form of the refusals made in this file: a JSON object with one error field. The
// reason passes through AppendJsonString because it may be text put together at run time, such as
// the problem found by CheckUpload.
Response ErrorResponse(unsigned status, std::string_view reason) {
    Response response;
    response.status = status;
    response.body = "{\"error\":";
    AppendJsonString(reason, response.body);
    response.body += "}\n";
    return response;
}

// Routes that share a path are told apart by method. The route for "/" is a prefix that covers
// every path, so it stands last, after the narrower ones.
std::vector<Route> BoardRoutes() {
    std::vector<Route> routes;
    routes.push_back({.method = "POST",
                      .path = std::string(kUploadPath),
                      .takesBody = true,
                      .admit = AdmitUpload,
                      .handle = HandleUpload});
    // The members' API: the list at the upload's path, each application and its marks beneath.
    const std::string inbox(kInboxPath);
    // The exact path gives the list. The two prefix routes add a slash, so a longer name that
    // merely begins with the same letters falls under neither.
    routes.push_back({.method = "GET", .path = inbox, .admit = nullptr, .handle = HandleInbox});
    routes.push_back({.method = "GET",
                      .path = inbox + "/",
                      .prefix = true,
                      .admit = nullptr,
                      .handle = HandleInbox});
    routes.push_back({.method = "POST",
                      .path = inbox + "/",
                      .prefix = true,
                      .admit = nullptr,
                      .handle = HandleInbox});
    routes.push_back(
        {.method = "GET", .path = "/board.json", .admit = nullptr, .handle = [](Board&, Request&) {
             Response response;
             response.body = std::string(kBoardJson);
             response.headers.emplace_back(MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
             return response;
         }});
    routes.push_back(
        {.method = "GET", .path = "/", .prefix = true, .admit = nullptr, .handle = HandleSiteFile});
    return routes;
}

}  // namespace corvo::board
