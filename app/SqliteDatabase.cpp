/*
 * Wraps SQLite's C interface so that destructors release the handles and failures come back as
 * codes. TSqliteDatabase holds the connection, TStatement one compiled query on it. A use runs
 * Prepare once, then Reset, Bind and Step, with Integer and Blob reading the row that Step
 * reached.
 */
#include "SqliteDatabase.h"
#include <sqlite3.h>
#include <windows.h>

namespace {
// The first call measures and the second fills, as one UTF-16 unit can take three bytes: "あ" gives
// size 3. Empty text gives an empty string.
std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                        nullptr, nullptr);
    return utf8;
}
} // namespace

TSqliteDatabase::TStatement::~TStatement() {
    Finalize();
}

int TSqliteDatabase::TStatement::Prepare(TSqliteDatabase& database, const char* sql) {
    Finalize();
    return sqlite3_prepare_v3(database.database_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_,
                              nullptr);
}

void TSqliteDatabase::TStatement::Finalize() {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
}

void TSqliteDatabase::TStatement::Reset() {
    // Must come before any Bind: SQLite refuses new values while the statement is still on a row.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

void TSqliteDatabase::TStatement::Bind(int index, const void* bytes, std::size_t size) {
    // An empty blob is still a blob, never NULL.
    static const unsigned char nothing = 0;
    // SQLite copies the bytes during the call, so the caller's buffer may be gone by Step, as the
    // store's facts blob is.
    sqlite3_bind_blob(statement_, index, size ? bytes : &nothing, static_cast<int>(size),
                      SQLITE_TRANSIENT);
}

void TSqliteDatabase::TStatement::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(statement_, index, value);
}

int TSqliteDatabase::TStatement::Step() {
    return sqlite3_step(statement_);
}

std::int64_t TSqliteDatabase::TStatement::Integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::vector<unsigned char> TSqliteDatabase::TStatement::Blob(int column) const {
    // The pointer is good only until the statement moves on, hence the copy. SQLite gives null for
    // an empty blob.
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    return bytes ? std::vector<unsigned char>(bytes, bytes + size) : std::vector<unsigned char>();
}

TSqliteDatabase::~TSqliteDatabase() {
    Close();
}

int TSqliteDatabase::Open(const std::wstring& path, int busyMilliseconds) {
    Close();
    // SQLite takes file names in UTF-8 and opens them by their wide names.
    const int result =
        sqlite3_open_v2(Utf8(path).c_str(), &database_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A failed open usually still leaves a handle, which carries the error text and which Close
    // must release.
    if (database_)
        sqlite3_busy_timeout(database_, busyMilliseconds);
    return result;
}

void TSqliteDatabase::Close() {
    sqlite3_close(database_);
    database_ = nullptr;
}

// SQLite can open an unwritable file read-only and still answer SQLITE_OK, so a caller that means
// to write asks here.
bool TSqliteDatabase::ReadOnly() const {
    return sqlite3_db_readonly(database_, "main") == 1;
}

int TSqliteDatabase::Execute(const char* sql) {
    return sqlite3_exec(database_, sql, nullptr, nullptr, nullptr);
}

int TSqliteDatabase::QueryInteger(const char* sql, std::int64_t& value) {
    TStatement query;
    int result = query.Prepare(*this, sql);
    if (result != SQLITE_OK)
        return result;
    result = query.Step();
    // A query without rows counts as SQLITE_ERROR; value is left untouched on failure.
    if (result != SQLITE_ROW)
        return result == SQLITE_DONE ? SQLITE_ERROR : result;
    value = query.Integer(0);
    return SQLITE_OK;
}

int TSqliteDatabase::Changes() const {
    return sqlite3_changes(database_);
}

std::string TSqliteDatabase::ErrorText() const {
    return database_ ? sqlite3_errmsg(database_) : "out of memory";
}
