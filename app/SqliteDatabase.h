#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One connection to an SQLite database file. Calls answer SQLite's result
// codes; nothing raises, so that a damaged or busy database is the caller's
// to judge.
class TSqliteDatabase {
public:
    // A prepared statement of the connection, reset for each use.
    class TStatement {
    public:
        TStatement() = default;
        TStatement(const TStatement&) = delete;
        TStatement& operator=(const TStatement&) = delete;
        ~TStatement();

        int Prepare(TSqliteDatabase& database, const char* sql);
        void Finalize();
        // Starts a new use: bindings cleared, the last result forgotten.
        void Reset();
        void Bind(int index, const void* bytes, std::size_t size);
        void Bind(int index, std::int64_t value);
        // SQLITE_ROW, SQLITE_DONE or an error.
        int Step();
        std::int64_t Integer(int column) const;
        std::vector<unsigned char> Blob(int column) const;

    private:
        sqlite3_stmt* statement_ = nullptr;
    };

    TSqliteDatabase() = default;
    TSqliteDatabase(const TSqliteDatabase&) = delete;
    TSqliteDatabase& operator=(const TSqliteDatabase&) = delete;
    ~TSqliteDatabase();

    // Opens the file for reading and writing, made when missing; waits at
    // most busyMilliseconds for a lock that another connection holds.
    int Open(const std::wstring& path, int busyMilliseconds);
    // Statements must be finalized first.
    void Close();
    bool IsOpen() const { return database_ != nullptr; }
    bool ReadOnly() const;
    // Runs statements that give no rows.
    int Execute(const char* sql);
    // The first column of the first row of a query that gives one number.
    int QueryInteger(const char* sql, std::int64_t& value);
    // The rows that the last statement changed.
    int Changes() const;
    // SQLite's text for the last error, in English.
    std::string ErrorText() const;

private:
    sqlite3* database_ = nullptr;
};
