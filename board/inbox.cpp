// The members' API and the export: the token checked before anything else (the same 401 for a
// missing, wrong or removed token, and no word of any application in it), every statement
// prepared with bound values, the files named from their handles made safe for a folder.
#include "board/inbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <span>

#include "board/members.h"
#include "board/sql.h"
#include "board/upload.h"
#include "reader/application.h"
#include "reader/output.h"

namespace corvo::board {
namespace {

using namespace sql;

// Answers the members' calls on the stored applications and copies those applications into a
// folder. AnswerInbox is the way in for a request: it asks the refusal limit, then checks the
// token, and only then follows the path to List, File or Mark. Those three take the storage lock
// before they touch the database and return an InboxAnswer with the status, the body and header
// values. ExportApplications needs no request: it reads the storage directly and writes one file
// after another through WriteFileIn. Downloads and exports both build their file names with
// DownloadName.
constexpr std::size_t kMaxHandleInName = 64;
constexpr std::size_t kMaxReceiptBytes = 32;
constexpr std::string_view kBearer = "Bearer ";

// Adds the closing newline, so callers pass the bare JSON value. The content type is left at
// InboxAnswer's default, application/json.
InboxAnswer Json(unsigned status, std::string body) {
    InboxAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.body += '\n';
    return answer;
}

// The reason is written by AppendJsonString because some reasons hold quotes themselves, such as
// the one for a bad before.
InboxAnswer Problem(unsigned status, std::string_view reason) {
    std::string body = "{\"error\":";
    AppendJsonString(reason, body);
    body += '}';
    return Json(status, std::move(body));
}

// A receipt as the board makes them: capitals, digits and '-', short.
bool IsReceipt(std::string_view text) {
    // An empty receipt comes from a path with two slashes in a row, such as
    // "/api/applications//read". Lower case is refused, not folded, so "ab-12" is no receipt.
    if (text.empty() || text.size() > kMaxReceiptBytes) return false;
    for (const char c : text) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
    return true;
}

// The token of "Bearer TOKEN" (the scheme in any case, as HTTP has it); empty when none.
std::string_view BearerToken(std::string_view authorization) {
    // The prefix is seven characters with its space, so a header of seven or fewer has no room for
    // a token. The result is a view into the caller's header text and lives no longer than that
    // text.
    if (authorization.size() <= kBearer.size()) return {};
    for (std::size_t i = 0; i < kBearer.size(); ++i) {
        const char a = authorization[i];
        const char b = kBearer[i];
        // Capitals are folded by adding 32, so 'B' (66) compares as 'b' (98), whatever the locale.
        if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != (b >= 'A' && b <= 'Z' ? b + 32 : b)) return {};
    }
    std::string_view token = authorization.substr(kBearer.size());
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    return token;
}

// Reads a whole decimal number between low and high, both included. from_chars accepts no leading
// space or '+' and stops at the first character that doesn't belong, so comparing end with the end
// of the text refuses "12x". Empty text and values too large for int64_t come back as errors.
std::optional<int64_t> Number(std::string_view text, int64_t low, int64_t high) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// Pages by id, not by offset, so applications that arrive between two calls don't shift the next
// page. With a limit of 2 and ids 9, 8 and 7, the page holds 9 and 8 and "next" is 8; asking with
// before=8 then starts at 7.
InboxAnswer List(Storage& storage, const InboxRequest& request) {
    int64_t limit = kDefaultPageSize;
    if (!request.limit.empty()) {
        const auto given = Number(request.limit, 1, kMaxPageSize);
        if (!given) return Problem(400, "limit is a number from 1 to 200");
        limit = *given;
    }
    // The query compares with "id < ?1", so the largest value stands for the first page and one
    // query serves both cases.
    int64_t before = INT64_MAX;
    if (!request.before.empty()) {
        const auto given = Number(request.before, 1, INT64_MAX);
        if (!given) return Problem(400, "before is the \"next\" of the page before");
        before = *given;
    }
    const auto lock = storage.Lock();
    sqlite3* db = storage.Handle();
    // One more than the page is asked for: whether there is a next page.
    const Statement select(db,
                           "SELECT id, receipt, role, handle, name, received_ms, size, "
                           "read_ms IS NOT NULL FROM applications WHERE archived_ms IS NULL AND "
                           "id < ?1 ORDER BY id DESC LIMIT ?2");
    if (!select) return Problem(500, "the list cannot be read");
    sqlite3_bind_int64(select.get(), 1, before);
    sqlite3_bind_int64(select.get(), 2, limit + 1);
    std::string body = "{\"applications\":[";
    int64_t count = 0;
    int64_t lastId = 0;
    bool more = false;
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(select.get())) == SQLITE_ROW) {
        // This row is the extra one: it shows that another page exists but is not written, and
        // lastId stays at the last row that was.
        if (count == limit) {
            more = true;
            break;
        }
        if (count++ > 0) body += ',';
        lastId = sqlite3_column_int64(select.get(), 0);
        body += "{\"receipt\":";
        AppendJsonString(ColumnText(select.get(), 1), body);
        body += ",\"role\":";
        AppendJsonString(ColumnText(select.get(), 2), body);
        body += ",\"handle\":";
        AppendJsonString(ColumnText(select.get(), 3), body);
        body += ",\"name\":";
        AppendJsonString(ColumnText(select.get(), 4), body);
        body += ",\"received\":\"" + IsoTime(sqlite3_column_int64(select.get(), 5)) + "\"";
        body += ",\"size\":" + std::to_string(sqlite3_column_int64(select.get(), 6));
        body += sqlite3_column_int(select.get(), 7) ? ",\"read\":true}" : ",\"read\":false}";
    }
    // The loop ends with SQLITE_ROW after the break above and SQLITE_DONE when the rows run out.
    // Other codes are a failed read, and the half-built body is dropped so that a short list isn't
    // taken for a complete one.
    if (code != SQLITE_ROW && code != SQLITE_DONE) return Problem(500, "the list cannot be read");
    body += "],\"next\":";
    body += more ? std::to_string(lastId) : "null";
    body += '}';
    return Json(200, std::move(body));
}

// Finds archived applications too, as the query doesn't look at archived_ms; archiving only takes
// them off the list. Fetching one doesn't mark it as read, which takes a call of its own.
InboxAnswer File(Storage& storage, std::string_view receipt, std::string_view format) {
    if (!format.empty() && format != "json") return Problem(400, "format is json or none");
    std::string handle;
    std::string bytes;
    {
        const auto lock = storage.Lock();
        const Statement select(storage.Handle(),
                               "SELECT handle, bytes FROM applications WHERE receipt = ?1");
        if (!select) return Problem(500, "the application cannot be read");
        BindText(select.get(), 1, receipt);
        const int code = sqlite3_step(select.get());
        if (code == SQLITE_DONE) return Problem(404, "no application has this receipt");
        if (code != SQLITE_ROW) return Problem(500, "the application cannot be read");
        // SQLite's column memory lasts only until the statement is stepped or finalized, so both
        // values are copied before this block ends. The lock goes with the block, and the decoding
        // below runs without holding up other users of the storage.
        handle = std::string(ColumnText(select.get(), 0));
        bytes = std::string(ColumnBlob(select.get(), 1));
    }
    const std::string name = DownloadName(handle);
    InboxAnswer answer;
    answer.status = 200;
    if (format == "json") {
        reader::Application application;
        reader::ReadApplication(
            std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), application);
        reader::AppendJson(name, application, answer.body);
        return answer;
    }
    answer.contentType = "application/octet-stream";
    // The name can stand between quotes as it is, since DownloadName leaves no quote, backslash or
    // line break in it.
    answer.disposition = "attachment; filename=\"" + name + "\"";
    answer.body = std::move(bytes);
    return answer;
}

// Anything but "read" archives, so the caller must have checked the word, as AnswerInbox does.
// Archiving also fills read_ms if it is still empty, so an archived application counts as read.
InboxAnswer Mark(Storage& storage, std::string_view receipt, std::string_view what) {
    const auto lock = storage.Lock();
    sqlite3* db = storage.Handle();
    // The first time stays: marking again changes nothing.
    const Statement update(
        db, what == "read"
                ? "UPDATE applications SET read_ms = coalesce(read_ms, ?2) WHERE receipt = ?1"
                : "UPDATE applications SET archived_ms = coalesce(archived_ms, ?2), "
                  "read_ms = coalesce(read_ms, ?2) WHERE receipt = ?1");
    if (!update) return Problem(500, "the application cannot be marked");
    BindText(update.get(), 1, receipt);
    sqlite3_bind_int64(update.get(), 2, NowMs());
    if (sqlite3_step(update.get()) != SQLITE_DONE) {
        return Problem(500, "the application cannot be marked");
    }
    // SQLite counts a matched row as changed even when its values stay the same. A repeated mark
    // therefore still gives 204, and zero means that no row has the receipt. The count belongs to
    // the connection, so it is read while the lock is held.
    if (sqlite3_changes(db) == 0) return Problem(404, "no application has this receipt");
    InboxAnswer answer;
    answer.status = 204;
    return answer;
}

InboxAnswer WrongMethod(std::string_view allowed) {
    InboxAnswer answer = Problem(405, "this method is not taken here");
    answer.allow = allowed;
    return answer;
}

// write may take only part of the bytes, so the rest is offered again until none is left. A call
// interrupted by a signal is repeated; on false, part of the data may already be in the file.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Writes the file beside its final name, syncs it and renames it into place.
std::string WriteFileIn(int folder, const std::string& name, std::string_view bytes) {
    const std::string partial = "." + name + ".part";
    // O_TRUNC clears a partial file left by an interrupted run, and O_NOFOLLOW makes the open fail
    // if the partial name is a symbolic link.
    const int fd = openat(folder, partial.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return "cannot create " + partial + ": " + std::strerror(errno);
    // The data is synced before the rename, so that after a crash the final name can't stand for a
    // file whose contents never reached the disk. errno is saved next because close may overwrite
    // it.
    const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
    const int error = errno;
    close(fd);
    if (!written || renameat(folder, partial.c_str(), folder, name.c_str()) != 0) {
        const std::string why = std::strerror(written ? errno : error);
        unlinkat(folder, partial.c_str(), 0);
        return "cannot write " + name + ": " + why;
    }
    return {};
}

}  // namespace

bool IsInboxPath(std::string_view path) {
    // The character after the prefix must be a slash: "/api/applications/AB-12" belongs to the
    // inbox, "/api/applicationsX" does not.
    return path == kInboxPath || (path.starts_with(kInboxPath) && path.size() > kInboxPath.size() &&
                                  path[kInboxPath.size()] == '/');
}

// Expects a path for which IsInboxPath is true; with a shorter one substr would throw, and the
// removal of the slash below relies on it too.
InboxAnswer AnswerInbox(Storage& storage, AttemptLimit& refusals, const InboxRequest& request,
                        AttemptLimit::Clock::time_point now) {
    // Asked before the token is looked at, so a blocked address gets 429 even with a valid token
    // until the wait is over.
    if (const int64_t wait = refusals.Blocked(request.address, now); wait > 0) {
        InboxAnswer answer = Problem(429, "too many refused tokens from this address");
        answer.retryAfterS = wait;
        return answer;
    }
    if (!MemberOfToken(storage, BearerToken(request.authorization))) {
        // A request without a token counts as a refusal just as a wrong token does.
        refusals.Refused(request.address, now);
        InboxAnswer answer = Problem(401, "a member's token is needed");
        answer.challenge = true;
        return answer;
    }

    // HEAD is answered as GET is; the server sends the headers only.
    const std::string_view method = request.method == "HEAD" ? "GET" : request.method;
    std::string_view rest = request.path.substr(kInboxPath.size());
    if (rest.empty() || rest == "/") {
        if (method != "GET") return WrongMethod("GET");
        return List(storage, request);
    }
    // For "/api/applications/AB-12/read" this leaves "AB-12/read": the slash is at 5, the receipt
    // is "AB-12" and the action "read". Without a second slash, find gives npos and substr takes
    // the whole rest as the receipt.
    rest.remove_prefix(1);
    const std::size_t slash = rest.find('/');
    const std::string_view receipt = rest.substr(0, slash);
    if (!IsReceipt(receipt)) return Problem(404, "no application has this receipt");
    if (slash == std::string_view::npos) {
        if (method != "GET") return WrongMethod("GET");
        return File(storage, receipt, request.format);
    }
    const std::string_view action = rest.substr(slash + 1);
    if (action != "read" && action != "archive") return Problem(404, "no such call");
    if (method != "POST") return WrongMethod("POST");
    return Mark(storage, receipt, action);
}

// Works byte by byte, so a letter of two bytes in UTF-8 becomes two underscores, and the limit of
// 64 counts bytes. ".a b" gives "_a_b.app"; replacing the leading dot keeps the file from being
// hidden.
std::string DownloadName(std::string_view handle) {
    std::string name;
    for (const char c : handle) {
        if (name.size() == kMaxHandleInName) break;
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        name += kept ? c : '_';
    }
    if (!name.empty() && name.front() == '.') name.front() = '_';
    if (name.empty()) name = "application";
    return name + ".app";
}

std::string ExportName(std::string_view receipt, std::string_view handle) {
    // The receipt in front keeps applications with the same handle apart: "AB-12" and "ann" give
    // "AB-12-ann.app".
    return std::string(receipt) + "-" + DownloadName(handle);
}

std::optional<int64_t> ParseTime(std::string_view text) {
    if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) text.remove_suffix(1);
    // The fields and the separators before them: "YYYY-MM-DD", then "THH:MM", then ":SS".
    const auto field = [&](std::size_t at, std::size_t length, int low, int high) -> int {
        if (text.size() < at + length) return -1;
        const auto value = Number(text.substr(at, length), low, high);
        return value ? static_cast<int>(*value) : -1;
    };
    // The three lengths are a date, a date with minutes and a date with seconds. Checking them
    // first makes the fixed positions read below valid.
    if (text.size() != 10 && text.size() != 16 && text.size() != 19) return std::nullopt;
    if (text[4] != '-' || text[7] != '-') return std::nullopt;
    // Zeroed, so the parts left out mean midnight or a full minute: "1970-01-02" gives 86400000.
    std::tm utc{};
    const int year = field(0, 4, 1970, 9999);
    const int month = field(5, 2, 1, 12);
    const int day = field(8, 2, 1, 31);
    if (year < 0 || month < 0 || day < 0) return std::nullopt;
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    if (text.size() >= 16) {
        if ((text[10] != 'T' && text[10] != 't' && text[10] != ' ') || text[13] != ':') {
            return std::nullopt;
        }
        utc.tm_hour = field(11, 2, 0, 23);
        utc.tm_min = field(14, 2, 0, 59);
        if (utc.tm_hour < 0 || utc.tm_min < 0) return std::nullopt;
    }
    if (text.size() == 19) {
        if (text[16] != ':') return std::nullopt;
        utc.tm_sec = field(17, 2, 0, 60);
        if (utc.tm_sec < 0) return std::nullopt;
    }
    // timegm rewrites the fields it is given, so the day is kept beforehand to compare with.
    const int givenDay = utc.tm_mday;
    const std::time_t seconds = timegm(&utc);
    // timegm carries 31 February into March: such a day is no date.
    if (seconds == static_cast<std::time_t>(-1) || utc.tm_mday != givenDay) return std::nullopt;
    return static_cast<int64_t>(seconds) * 1000;
}

// Stops at the first failure. Files already written stay in the folder and remain counted in
// written, so the caller can tell how far it got. The storage lock is held while the files are
// written.
std::string ExportApplications(Storage& storage, const std::string& folder,
                               std::optional<int64_t> sinceMs, int& written) {
    written = 0;
    const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return "cannot open the folder " + folder + ": " + std::strerror(errno);
    std::string error;
    {
        const auto lock = storage.Lock();
        sqlite3* db = storage.Handle();
        const Statement select(db,
                               "SELECT receipt, handle, bytes FROM applications "
                               "WHERE received_ms >= ?1 ORDER BY id");
        if (!select) {
            error = "cannot read the applications";
        } else {
            // Without a start time the smallest value is bound, so the condition holds for
            // whatever time is stored.
            sqlite3_bind_int64(select.get(), 1, sinceMs.value_or(INT64_MIN));
            int code = SQLITE_ROW;
            // The error is tested before the step, so a failed write ends the loop with code still
            // at SQLITE_ROW; the check after the loop looks at the code only if no write failed.
            while (error.empty() && (code = sqlite3_step(select.get())) == SQLITE_ROW) {
                error = WriteFileIn(
                    directory, ExportName(ColumnText(select.get(), 0), ColumnText(select.get(), 1)),
                    ColumnBlob(select.get(), 2));
                if (error.empty()) ++written;
            }
            if (error.empty() && code != SQLITE_DONE) {
                error = std::string("cannot read the applications: ") + sqlite3_errmsg(db);
            }
        }
    }
    // Syncing a file doesn't make its new name durable; the renames are entries of the folder,
    // which needs a sync of its own.
    if (error.empty() && fsync(directory) != 0) {
        error = "cannot sync the folder " + folder + ": " + std::strerror(errno);
    }
    close(directory);
    return error;
}

}  // namespace corvo::board
