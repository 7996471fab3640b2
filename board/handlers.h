// The board's requests and answers as its handlers see them, apart from the HTTP library: a
// route names a method and a path, may look at the headers before the body is read (to refuse
// early), and answers the whole request. The daemon (server.h) holds the table and adds the
// headers every answer carries.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct MHD_Connection;

namespace corvo::board {

class AttemptLimit;
class OnReceive;
class RateLimit;
class Site;
class Storage;

struct Request {
    MHD_Connection* connection = nullptr;
    std::string method;
    std::string path;     // as the client sent it, percent-escapes decoded
    std::string address;  // the client's address, for the rate limits only
    std::optional<uint64_t> contentLength;
    std::vector<uint8_t> body;

    // A request header's value; empty when it is missing.
    std::string_view Header(const char* name) const;
    // A value of the URL's query (?name=value), decoded; empty when it is missing.
    std::string_view Query(const char* name) const;
};

struct Response {
    unsigned status = 200;
    std::string type = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // A file to send instead of body (the response takes the descriptor), or shared bytes.
    int fd = -1;
    uint64_t fdSize = 0;
    std::shared_ptr<const std::string> shared;
};

// A JSON answer {"error": reason} with the status.
Response ErrorResponse(unsigned status, std::string_view reason);

// What the handlers work with; one per board, alive while the daemon runs.
struct Board {
    Storage* storage = nullptr;  // null: answer uploads without storing them (the benchmark's)
    Site* site = nullptr;        // null: no site, the API only
    RateLimit* uploads = nullptr;
    uint64_t maxUploadBytes = 0;
    AttemptLimit* refusals = nullptr;  // the members' refused tokens; null: no members' API
    OnReceive* onReceive = nullptr;    // null: no notice of new applications
};

struct Route {
    std::string method;
    std::string path;
    bool prefix = false;     // the path is a prefix ("/api/inbox/") rather than the whole path
    bool takesBody = false;  // the body is read before handle is called
    // Looks at the headers before the body is read: a refusal, or nothing to go on.
    std::function<std::optional<Response>(Board&, const Request&)> admit;
    std::function<Response(Board&, Request&)> handle;
};

// The board's own routes: the upload, the members' API, board.json and the site's files.
std::vector<Route> BoardRoutes();

// The upload's path.
constexpr std::string_view kUploadPath = "/api/applications";

}  // namespace corvo::board
