// Members and tokens over the board's storage: tokens from libsodium's random source, kept as
// BLAKE2b hashes (crypto_generichash), compared with sodium_memcmp.
#include "board/members.h"

#include <sodium.h>

#include <array>

#include "board/sql.h"

namespace corvo::board {
namespace {

using namespace sql;

// Issues, lists, revokes and checks the tokens held in the members table. AddMember stores a
// token's hash and hands the text out once, and MemberOfToken hashes a presented text the same way
// and looks for that hash among the rows. The functions that touch the table take the storage lock
// before they use the handle and keep it until they return, so statements, error texts and change
// counts belong to one caller at a time. Those that return a string report success as an empty
// one.
constexpr std::size_t kHashBytes = crypto_generichash_BYTES;  // 32
using TokenHash = std::array<uint8_t, kHashBytes>;

// No key and no salt go in, so a token gives the same hash each time; MemberOfToken depends on
// that to find it again.
TokenHash HashOf(std::string_view token) {
    TokenHash hash{};
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const uint8_t*>(token.data()),
                       token.size(), nullptr, 0);
    return hash;
}

// Call it with the storage lock still held: the message is that of the connection's latest
// failure, and another thread's call could replace it.
std::string DatabaseError(sqlite3* db, std::string_view what) {
    return std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "the database is closed");
}

}  // namespace

bool IsMemberName(std::string_view name) {
    if (name.empty() || name.size() > kMaxMemberNameBytes || name.front() == '-') return false;
    for (const char c : name) {
        // The ranges are plain ASCII, whatever the locale, so a byte of a UTF-8 letter is refused.
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

std::string AddMember(Storage& storage, std::string_view name, std::string& token) {
    // Cleared before the first check, so a caller that gets an error never holds a stale token.
    token.clear();
    if (!IsMemberName(name)) {
        return "a member's name is 1 to 64 letters, digits, '.', '_' or '-', not starting with '-'";
    }
    std::array<uint8_t, kTokenBytes> random{};
    randombytes_buf(random.data(), random.size());
    // The macro counts the closing NUL: 32 bytes make 43 characters, so the array has 44, and the
    // string below can be built from it as C text.
    std::array<char,
               sodium_base64_ENCODED_LEN(kTokenBytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)>
        text{};
    sodium_bin2base64(text.data(), text.size(), random.data(), random.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // sodium_memzero, unlike a plain memset of a buffer not read again, is not optimised away.
    sodium_memzero(random.data(), random.size());
    const std::string candidate(text.data());
    sodium_memzero(text.data(), text.size());
    const TokenHash hash = HashOf(candidate);

    const auto lock = storage.Lock();
    sqlite3* db = storage.Handle();
    const Statement insert(
        db, "INSERT INTO members (name, token_hash, created_ms) VALUES (?1, ?2, ?3)");
    if (!insert) return DatabaseError(db, "cannot add the member");
    BindText(insert.get(), 1, name);
    // SQLITE_STATIC makes SQLite read the hash in place, so it must stay alive and unchanged until
    // the step is done.
    sqlite3_bind_blob(insert.get(), 2, hash.data(), static_cast<int>(hash.size()), SQLITE_STATIC);
    sqlite3_bind_int64(insert.get(), 3, NowMs());
    const int code = sqlite3_step(insert.get());
    // Which of the two codes arrives depends on whether the connection has extended result codes
    // on.
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT) {
        return "there is a member named " + std::string(name) + " already";
    }
    if (code != SQLITE_DONE) return DatabaseError(db, "cannot add the member");
    // Given out only once the row is stored.
    token = candidate;
    return {};
}

std::string ListMembers(Storage& storage, std::vector<Member>& out) {
    out.clear();
    const auto lock = storage.Lock();
    sqlite3* db = storage.Handle();
    const Statement select(db, "SELECT name, created_ms FROM members ORDER BY name");
    if (!select) return DatabaseError(db, "cannot list the members");
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(select.get())) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
        // The column's text is valid only until the next step, so it is copied into the Member
        // here.
        out.push_back({name ? name : "", sqlite3_column_int64(select.get(), 1)});
    }
    // A failure part way leaves the rows read so far in out; the returned text tells the two cases
    // apart.
    return code == SQLITE_DONE ? std::string() : DatabaseError(db, "cannot list the members");
}

std::string RemoveMember(Storage& storage, std::string_view name, bool& removed) {
    removed = false;
    const auto lock = storage.Lock();
    sqlite3* db = storage.Handle();
    const Statement remove(db, "DELETE FROM members WHERE name = ?1");
    if (!remove) return DatabaseError(db, "cannot remove the member");
    BindText(remove.get(), 1, name);
    if (sqlite3_step(remove.get()) != SQLITE_DONE) {
        return DatabaseError(db, "cannot remove the member");
    }
    // Deleting no row is also SQLITE_DONE, so only the change count shows whether the name
    // existed; it is read before the lock goes.
    removed = sqlite3_changes(db) > 0;
    return {};
}

std::optional<std::string> MemberOfToken(Storage& storage, std::string_view token) {
    if (token.empty() || token.size() > kMaxTokenTextBytes) return std::nullopt;
    const TokenHash presented = HashOf(token);
    const auto lock = storage.Lock();
    const Statement select(storage.Handle(), "SELECT name, token_hash FROM members");
    if (!select) return std::nullopt;
    // Every member's hash is compared, the match or not: the time taken does not depend on
    // where, or whether, the token matched.
    std::optional<std::string> member;
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        const void* stored = sqlite3_column_blob(select.get(), 1);
        // The comparison reads a full 32 bytes, so a blob of another length must not reach it.
        if (stored == nullptr ||
            sqlite3_column_bytes(select.get(), 1) != static_cast<int>(presented.size())) {
            continue;
        }
        // The comparison stands before !member on purpose: the other way round, && would skip it
        // for the rows after a match.
        if (sodium_memcmp(stored, presented.data(), presented.size()) == 0 && !member) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
            member = name ? name : "";
        }
    }
    return member;
}

}  // namespace corvo::board
