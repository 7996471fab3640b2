// The board's small helpers over SQLite's C interface, shared by the storage, the members and the
// members' API: a statement prepared for one use, a prepared statement's reset after each use,
// columns read as views, text bound by copy, and the time rows are stamped with.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvo::board::sql {

// Milliseconds since the epoch, as the tables keep their times.
inline int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

inline std::string_view ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string_view(
                      text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string_view();
}

inline std::string_view ColumnBlob(sqlite3_stmt* statement, int column) {
    const auto* blob = static_cast<const char*>(sqlite3_column_blob(statement, column));
    return blob ? std::string_view(
                      blob, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string_view();
}

inline int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

// A statement prepared for one use and finalized with the scope; false when it did not prepare
// (the database's message tells why).
class Statement {
  public:
    Statement(sqlite3* db, const char* text) {
        if (db) sqlite3_prepare_v2(db, text, -1, &statement_, nullptr);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(statement_); }
    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

// Resets a kept statement and drops its bindings when it goes out of scope.
class StatementUse {
  public:
    explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    ~StatementUse() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }

  private:
    sqlite3_stmt* statement_;
};

}  // namespace corvo::board::sql
