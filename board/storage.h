// The board's storage: one SQLite database in the data folder, written in WAL mode with
// synchronous=FULL so that an application acknowledged to its sender survives a crash and a
// power cut. Every statement is prepared with bound values. The schema carries its version in
// PRAGMA user_version; opening a database applies the migrations it lacks, in order, and refuses
// one written by a newer board. One connection serves every thread, one statement at a time.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvo::board {

// The schema this board writes: the number of migrations it knows.
int SchemaVersion();

// The database's file name inside the data folder.
constexpr std::string_view kDatabaseName = "board.sqlite";

// One application as the upload hands it over for storing.
struct NewApplication {
    std::span<const uint8_t> bytes;   // the answer file, exactly as sent
    std::string_view role;            // the reader's name of the role ("artist", ...)
    std::string_view handle;          // the first answer as the applicant saw it
    std::string_view name;            // the second answer (the applicant's name)
    std::string_view idempotencyKey;  // empty: none was sent
};

// What the applicant is given back: a short code to quote and the time it was received.
struct Receipt {
    std::string code;
    int64_t receivedMs = 0;  // milliseconds since 1970 UTC
};

enum class StoreStatus : uint8_t {
    kStored,     // a new application, on disk
    kRepeated,   // the idempotency key was seen with the same bytes: its receipt, nothing new
    kKeyReused,  // the idempotency key was seen with other bytes: refused
    kFull,       // the cap on stored bytes or the disk is reached: nothing was written
    kFailed,     // the database failed: error says how
};

struct StoreResult {
    StoreStatus status = StoreStatus::kFailed;
    Receipt receipt;
    std::string error;
};

// One stored application, for the tests and for the inbox that builds on the storage.
struct StoredApplication {
    int64_t id = 0;
    Receipt receipt;
    std::string idempotencyKey;
    std::string role;
    std::string handle;
    std::string name;
    std::string bytes;
};

class Storage {
  public:
    Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    ~Storage();

    // Opens (creating when missing) folder/board.sqlite and brings its schema up to date. An
    // empty text on success, else one line saying what is wrong. maxStoredBytes caps the sum of
    // the stored files' sizes (0: no cap beyond the disk's).
    std::string Open(const std::string& folder, uint64_t maxStoredBytes);
    // Closes the database after the last statement; Open may be called again.
    void Close();

    // Stores the application in one transaction and answers only once it is on disk.
    StoreResult Store(const NewApplication& application);

    // The stored applications in the order received, and the sum of their sizes.
    std::string List(std::vector<StoredApplication>& out);
    uint64_t StoredBytes();

    // The connection, for the parts of the board built on this storage; callers hold Lock().
    sqlite3* Handle() { return db_; }
    std::unique_lock<std::mutex> Lock() { return std::unique_lock(mutex_); }

  private:
    std::string Migrate();
    std::string Prepare();
    std::string Error(std::string_view what) const;

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* findByKey_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    uint64_t maxStoredBytes_ = 0;
    uint64_t storedBytes_ = 0;
};

}  // namespace corvo::board
