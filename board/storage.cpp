// The board's SQLite storage: opening with the durable settings, the migrations in order, and
// storing an upload in one transaction.
#include "board/storage.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "board/sql.h"

namespace corvo::board {
namespace {

using namespace sql;

// Each migration takes the schema from its index to its index + 1, inside one transaction that
// also sets user_version. A new version of the schema is a new row at the end; rows already
// shipped never change.
constexpr std::array<std::string_view, 2> kMigrations = {
    // 1: the applications as they arrive.
    "CREATE TABLE applications ("
    " id INTEGER PRIMARY KEY,"
    " receipt TEXT NOT NULL UNIQUE,"
    " idempotency_key TEXT UNIQUE,"
    " received_ms INTEGER NOT NULL,"
    " role TEXT NOT NULL,"
    " handle TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " bytes BLOB NOT NULL,"
    " size INTEGER NOT NULL,"
    " read_ms INTEGER,"
    " archived_ms INTEGER"
    ") STRICT;",
    // 2: the group's members, each with the hash of its token (never the token).
    "CREATE TABLE members ("
    " id INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL UNIQUE,"
    " token_hash BLOB NOT NULL UNIQUE,"
    " created_ms INTEGER NOT NULL"
    ") STRICT;",
};

// Receipts are read aloud and typed: Crockford's base 32 leaves out I, L, O and U.
constexpr std::string_view kReceiptAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
static_assert(kReceiptAlphabet.size() == 32);
// Two groups of five make ten characters and a dash, in the form XXXXX-XXXXX.
constexpr int kReceiptGroups = 2;
constexpr int kReceiptGroupLength = 5;  // 50 random bits in all
// A receipt drawn twice is drawn again, this many times at most.
constexpr int kReceiptDraws = 8;
constexpr int kBusyTimeoutMs = 5000;

// Draws one random byte per character and keeps its low five bits. 256 is a multiple of 32, so
// each character is equally likely: byte 42 gives 42 & 31 = 10, which is 'A'. Uniqueness is left
// to the table's UNIQUE constraint and the redraw in Store.
std::string NewReceiptCode() {
    std::array<uint8_t, kReceiptGroups * kReceiptGroupLength> random{};
    randombytes_buf(random.data(), random.size());
    std::string code;
    for (std::size_t i = 0; i < random.size(); ++i) {
        if (i > 0 && i % kReceiptGroupLength == 0) code += '-';
        code += kReceiptAlphabet[random[i] & 31];
    }
    return code;
}

// Extended codes keep the primary code in their low byte, so the mask catches each variant of
// SQLITE_FULL. For instance SQLITE_CONSTRAINT_UNIQUE, 2067, masks to 19, plain SQLITE_CONSTRAINT.
bool IsFull(int code) { return (code & 0xff) == SQLITE_FULL; }

}  // namespace

int SchemaVersion() { return static_cast<int>(kMigrations.size()); }

Storage::~Storage() { Close(); }

// Reads the connection's latest message, so it must be called before a ROLLBACK or Close replaces
// or drops that message. After a failed sqlite3_open_v2 a null handle means SQLite could not
// allocate one.
std::string Storage::Error(std::string_view what) const {
    return std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
}

std::string Storage::Open(const std::string& folder, uint64_t maxStoredBytes) {
    Close();
    maxStoredBytes_ = maxStoredBytes;
    if (sodium_init() < 0) return "the random number source cannot be initialised";
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) {
        return "the data folder " + folder + " cannot be used: " + std::strerror(errno);
    }
    if (!S_ISDIR(status.st_mode)) return "the data folder " + folder + " is not a folder";
    // Write access to the folder itself is needed, not just to the database, because SQLite
    // creates its WAL and shared-memory files beside it.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return "the data folder " + folder + " is not writable: " + std::strerror(errno);
    }
    const std::string path = folder + "/" + std::string(kDatabaseName);
    const int opened = sqlite3_open_v2(
        path.c_str(), &db_,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW,
        nullptr);
    // SQLite usually hands back a handle even when opening fails. It holds the error text and must
    // still be closed, hence the message first and Close after.
    if (opened != SQLITE_OK) {
        std::string error = Error("cannot open " + path);
        Close();
        return error;
    }
    // Store depends on this: without extended codes a receipt clash would come back as plain
    // SQLITE_CONSTRAINT and would never be drawn again.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // WAL lets readers go on while an upload commits; FULL syncs the log at every commit, so an
    // acknowledged upload is on the disk, not only in the operating system's cache.
    sqlite3_stmt* mode = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) != SQLITE_OK ||
        sqlite3_step(mode) != SQLITE_ROW || ColumnText(mode, 0) != "wal") {
        sqlite3_finalize(mode);
        std::string error = Error("cannot write " + path + " in WAL mode");
        Close();
        return error;
    }
    sqlite3_finalize(mode);
    // Unlike WAL mode, which is recorded in the database file, these two settings belong to the
    // connection and are made at each opening.
    if (sqlite3_exec(db_, "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        std::string error = Error("cannot set up " + path);
        Close();
        return error;
    }
    // Migrate goes first because preparing a statement fails when the table it names does not
    // exist yet.
    std::string error = Migrate();
    if (error.empty()) error = Prepare();
    if (!error.empty()) {
        Close();
        return path + ": " + error;
    }
    return {};
}

// A new database reports user_version 0 and runs both migrations. One at version 1 starts at index
// 1, which creates members and sets the version to 2; one at version 2 skips the loop.
std::string Storage::Migrate() {
    sqlite3_stmt* read = nullptr;
    int version = 0;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &read, nullptr) != SQLITE_OK ||
        sqlite3_step(read) != SQLITE_ROW) {
        sqlite3_finalize(read);
        return Error("cannot read the schema version");
    }
    version = sqlite3_column_int(read, 0);
    sqlite3_finalize(read);
    // Checked before anything is changed, so a database with a newer schema is left as it was.
    if (version > SchemaVersion()) {
        return "the database is from a newer corvo-board (schema " + std::to_string(version) +
               ", this one knows up to " + std::to_string(SchemaVersion()) + ")";
    }
    for (int next = version; next < SchemaVersion(); ++next) {
        // The version is a number this program makes: PRAGMA takes no bound values.
        const std::string sql = "BEGIN IMMEDIATE; " + std::string(kMigrations[next]) +
                                " PRAGMA user_version=" + std::to_string(next + 1) + "; COMMIT;";
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::string error =
                Error("cannot bring the schema to version " + std::to_string(next + 1));
            // sqlite3_exec stops at the first statement that fails, which can leave the
            // transaction open. Rolling back undoes the tables and the version together, so the
            // next opening starts again from the same migration.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return error;
        }
    }
    return {};
}

// Prepares the two statements that Store reuses until Close, and loads the running total of stored
// bytes. If one fails to prepare, Open calls Close, which finalizes the other.
std::string Storage::Prepare() {
    const auto prepare = [this](const char* sql, sqlite3_stmt*& statement) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) ==
               SQLITE_OK;
    };
    if (!prepare("SELECT receipt, received_ms, bytes FROM applications WHERE idempotency_key = ?1",
                 findByKey_) ||
        !prepare("INSERT INTO applications (receipt, idempotency_key, received_ms, role, handle, "
                 "name, bytes, size) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                 insert_)) {
        return Error("cannot prepare the board's statements");
    }
    sqlite3_stmt* sum = nullptr;
    // total() gives 0.0 for an empty table where sum() would give NULL. It yields a floating-point
    // number, exact for whole values up to 2^53.
    if (sqlite3_prepare_v2(db_, "SELECT total(size) FROM applications", -1, &sum, nullptr) !=
            SQLITE_OK ||
        sqlite3_step(sum) != SQLITE_ROW) {
        sqlite3_finalize(sum);
        return Error("cannot sum the stored sizes");
    }
    storedBytes_ = static_cast<uint64_t>(sqlite3_column_double(sum, 0));
    sqlite3_finalize(sum);
    return {};
}

// Statements are finalized before their connection closes, and null ones are harmless, so a second
// call does nothing. It takes mutex_, which is not recursive: a caller holding Lock() must not
// call this or Open.
void Storage::Close() {
    const std::lock_guard lock(mutex_);
    sqlite3_finalize(findByKey_);
    sqlite3_finalize(insert_);
    findByKey_ = nullptr;
    insert_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Holds the lock from the key lookup to the commit, so two uploads with the same key cannot both
// find it absent. BEGIN IMMEDIATE takes SQLite's write lock up front, which also keeps other
// connections from writing between the lookup and the insert.
StoreResult Storage::Store(const NewApplication& application) {
    const std::lock_guard lock(mutex_);
    StoreResult result;
    if (!db_) {
        result.error = "the database is closed";
        return result;
    }
    // A failed step leaves nothing behind: the transaction is rolled back whole.
    const auto fail = [&](int code, std::string_view what) {
        result.status = IsFull(code) ? StoreStatus::kFull : StoreStatus::kFailed;
        // Taken before the rollback, which would replace the connection's message.
        result.error = Error(what);
        // SQLite rolls back by itself on some errors, such as a full disk. Autocommit is then on
        // again and a second ROLLBACK would only fail.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return result;
    };
    int code = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return fail(code, "cannot begin");

    // The lookup comes before the size cap, so a sender repeating an upload that was already
    // stored gets its receipt even when the board is full.
    if (!application.idempotencyKey.empty()) {
        const StatementUse use(findByKey_);
        BindText(findByKey_, 1, application.idempotencyKey);
        code = sqlite3_step(findByKey_);
        if (code == SQLITE_ROW) {
            // A view into the row, valid until the statement is stepped or reset. The comparison
            // and the copies of the receipt are therefore made before the rollback.
            const std::string_view stored = ColumnBlob(findByKey_, 2);
            const std::string_view sent(reinterpret_cast<const char*>(application.bytes.data()),
                                        application.bytes.size());
            result.status = stored == sent ? StoreStatus::kRepeated : StoreStatus::kKeyReused;
            result.receipt.code = std::string(ColumnText(findByKey_, 0));
            result.receipt.receivedMs = sqlite3_column_int64(findByKey_, 1);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return result;
        }
        if (code != SQLITE_DONE) return fail(code, "cannot look up the key");
    }

    // With a cap of 1000 and 900 bytes stored, an upload of 100 is accepted and one of 101 is
    // refused. A cap of 0 turns the check off.
    if (maxStoredBytes_ != 0 && storedBytes_ + application.bytes.size() > maxStoredBytes_) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        result.status = StoreStatus::kFull;
        result.error = "the board's storage is full";
        return result;
    }

    result.receipt.receivedMs = NowMs();
    // A UNIQUE failure undoes only the INSERT and leaves the transaction open, so another code can
    // be tried within it. Each pass resets the statement and drops its bindings through
    // StatementUse; the eighth clash in a row gives up.
    for (int draw = 0;; ++draw) {
        result.receipt.code = NewReceiptCode();
        const StatementUse use(insert_);
        BindText(insert_, 1, result.receipt.code);
        if (application.idempotencyKey.empty()) {
            // NULL and not an empty text: UNIQUE lets many rows hold NULL, but a second empty key
            // would clash with the first.
            sqlite3_bind_null(insert_, 2);
        } else {
            BindText(insert_, 2, application.idempotencyKey);
        }
        sqlite3_bind_int64(insert_, 3, result.receipt.receivedMs);
        BindText(insert_, 4, application.role);
        BindText(insert_, 5, application.handle);
        BindText(insert_, 6, application.name);
        // Bound without a copy, as the file may be large. The bytes must stay in place until
        // StatementUse clears the binding at the end of this pass.
        sqlite3_bind_blob64(insert_, 7, application.bytes.data(), application.bytes.size(),
                            SQLITE_STATIC);
        sqlite3_bind_int64(insert_, 8, static_cast<sqlite3_int64>(application.bytes.size()));
        code = sqlite3_step(insert_);
        if (code == SQLITE_DONE) break;
        // Only the receipt can clash here: the key was looked up under the same lock.
        if (code != SQLITE_CONSTRAINT_UNIQUE || draw + 1 == kReceiptDraws) {
            return fail(code, "cannot store the application");
        }
    }
    code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        return fail(code, "cannot commit the application");
    }
    // Added only after the commit, so a failed upload never counts towards the cap.
    storedBytes_ += application.bytes.size();
    result.status = StoreStatus::kStored;
    return result;
}

// Copies each row in full, files included, so memory use grows with all that is stored. The lock
// is held throughout, and uploads wait meanwhile. If a step fails, out keeps the rows read before
// it.
std::string Storage::List(std::vector<StoredApplication>& out) {
    const std::lock_guard lock(mutex_);
    out.clear();
    if (!db_) return "the database is closed";
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "SELECT id, receipt, coalesce(idempotency_key, ''), received_ms, role, "
                           "handle, name, bytes FROM applications ORDER BY id",
                           -1, &select, nullptr) != SQLITE_OK) {
        return Error("cannot list the applications");
    }
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(select)) == SQLITE_ROW) {
        StoredApplication& row = out.emplace_back();
        row.id = sqlite3_column_int64(select, 0);
        // The column views last only until the next step, so each value is copied into the row's
        // own string.
        row.receipt.code = std::string(ColumnText(select, 1));
        row.idempotencyKey = std::string(ColumnText(select, 2));
        row.receipt.receivedMs = sqlite3_column_int64(select, 3);
        row.role = std::string(ColumnText(select, 4));
        row.handle = std::string(ColumnText(select, 5));
        row.name = std::string(ColumnText(select, 6));
        row.bytes = std::string(ColumnBlob(select, 7));
    }
    sqlite3_finalize(select);
    // The loop ends on any code but SQLITE_ROW; only SQLITE_DONE means that the list is complete.
    return code == SQLITE_DONE ? std::string() : Error("cannot list the applications");
}

// Returns the total kept in memory, set by Prepare and raised by Store, without a query.
uint64_t Storage::StoredBytes() {
    const std::lock_guard lock(mutex_);
    return storedBytes_;
}

}  // namespace corvo::board
