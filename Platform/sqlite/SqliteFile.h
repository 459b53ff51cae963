#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace fv {

// A connection to one of the platform's SQLite files, opened for one operation and closed with the
// object. Several processes share the files: the journal is a write-ahead log and a connection waits
// up to kSqliteBusyTimeoutMs for another writer before a statement fails.
class SqliteFile {
  public:
    static constexpr int kSqliteBusyTimeoutMs = 5000;

    SqliteFile() = default;
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    // Opens the file, creating it and its folders when missing, and runs schema (several statements)
    // the first time the file is used. Gives an SQLite result code; after a failure handle() is null.
    int Open(const std::filesystem::path& file, const char* schema);

    // Opens an existing file for reading only: nothing is created or written, so that reading works on
    // a full disk or a store that cannot be written. Where SQLite's shared memory beside the file cannot
    // be made (a full disk), the file is read in exclusive locking mode, which keeps it in the process.
    // SQLITE_CANTOPEN when the file does not exist.
    int OpenForReading(const std::filesystem::path& file);

    // Closes the connection; the object may open a file again.
    void Close();

    // Runs statements without parameters (BEGIN IMMEDIATE, COMMIT...). Gives an SQLite result code.
    int Execute(const char* sql);

    sqlite3* handle() const { return db_; }
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int ChangedRows() const;
    // The file's user_version: 0 for a file whose tables were never made.
    int ReadUserVersion(std::int64_t& version);
    // The system's error number of the last file operation that failed (ENOSPC on a full disk), also
    // after a failed Open; 0 when none did.
    int systemError() const;

  private:
    int openOnce(const std::filesystem::path& file, const char* schema);
    int openReadingOnce(const std::filesystem::path& file, bool exclusive);
    void closeAfterFailure();
    int createSchemaOnce(const char* schema);

    sqlite3* db_ = nullptr;
    int openSystemError_ = 0; // kept from a connection that failed to open
};

// A prepared statement with bound parameters; finalised with the object.
class SqliteStatement {
  public:
    SqliteStatement(const SqliteFile& file, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // The result of preparing: SQLITE_OK when the statement can run.
    int prepared() const { return prepared_; }

    // Parameters are numbered from 1.
    void BindInt(int index, std::int64_t value);
    void BindText(int index, std::string_view utf8);
    void BindBlob(int index, std::string_view bytes);

    // SQLITE_ROW while rows come, SQLITE_DONE at the end, an error code otherwise.
    int Step();
    // Makes the statement ready to run again with new parameters.
    void Reset();

    std::int64_t ColumnInt(int column) const;
    std::string_view ColumnBlob(int column) const;
    bool ColumnIsNull(int column) const;

  private:
    sqlite3_stmt* statement_ = nullptr;
    int prepared_;
};

} // namespace fv
