#include "SqliteFile.h"

#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace fv {

SqliteFile::~SqliteFile() {
    // Statements are finalised by their owners before the file closes; close_v2 copes if one is not.
    sqlite3_close_v2(db_);
}

int SqliteFile::Open(const std::filesystem::path& file, const char* schema) {
    if (db_)
        return SQLITE_MISUSE;
    // Processes that open a new file at once race to switch it to the write-ahead log and to create its
    // tables; SQLite answers some of those steps "busy" at once instead of waiting, so the whole opening
    // is tried again until the busy timeout has passed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSqliteBusyTimeoutMs);
    for (;;) {
        const int rc = openOnce(file, schema);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= deadline)
            return rc;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int SqliteFile::openOnce(const std::filesystem::path& file, const char* schema) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    int rc = sqlite3_open_v2(file.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db_, kSqliteBusyTimeoutMs);
        // The write-ahead log lets readers go on while one process writes; the mode stays with the file.
        rc = Execute("PRAGMA journal_mode=WAL");
    }
    if (rc == SQLITE_OK)
        rc = createSchemaOnce(schema);
    if (rc != SQLITE_OK)
        closeAfterFailure();
    return rc;
}

void SqliteFile::closeAfterFailure() {
    // A connection that failed to open is closed at once, so that handle() tells whether it is usable;
    // why it failed is kept.
    openSystemError_ = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

int SqliteFile::OpenForReading(const std::filesystem::path& file) {
    if (db_)
        return SQLITE_MISUSE;
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return SQLITE_CANTOPEN;
    int rc = openReadingOnce(file, false);
    const int primary = rc & 0xFF;
    if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY ||
        primary == SQLITE_FULL)
        rc = openReadingOnce(file, true);
    return rc;
}

int SqliteFile::openReadingOnce(const std::filesystem::path& file, bool exclusive) {
    // The exclusive mode needs a connection that may write, though it writes nothing: the log is not
    // folded into the file when it closes.
    const int flags = (exclusive ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db_, kSqliteBusyTimeoutMs);
        if (exclusive) {
            sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            rc = Execute("PRAGMA locking_mode=EXCLUSIVE");
        }
    }
    // The first read opens the log and its shared memory: a failure shows here rather than later.
    std::int64_t version = 0;
    if (rc == SQLITE_OK)
        rc = ReadUserVersion(version);
    if (rc != SQLITE_OK)
        closeAfterFailure();
    return rc;
}

int SqliteFile::ReadUserVersion(std::int64_t& version) {
    SqliteStatement statement(*this, "PRAGMA user_version");
    int rc = statement.prepared();
    if (rc == SQLITE_OK)
        rc = statement.Step();
    if (rc != SQLITE_ROW)
        return rc;
    version = statement.ColumnInt(0);
    return SQLITE_OK;
}

int SqliteFile::createSchemaOnce(const char* schema) {
    // user_version 0 means a new file. Two processes may find it new at once: the check is repeated
    // inside the write transaction so that only one of them creates the tables.
    std::int64_t version = 0;
    int rc = ReadUserVersion(version);
    if (rc != SQLITE_OK || version != 0)
        return rc;
    rc = Execute("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return rc;
    rc = ReadUserVersion(version);
    if (rc == SQLITE_OK && version == 0) {
        rc = Execute(schema);
        if (rc == SQLITE_OK)
            rc = Execute("PRAGMA user_version=1");
    }
    if (rc == SQLITE_OK)
        rc = Execute("COMMIT");
    if (rc != SQLITE_OK)
        Execute("ROLLBACK");
    return rc;
}

int SqliteFile::systemError() const {
    return db_ != nullptr ? sqlite3_system_errno(db_) : openSystemError_;
}

int SqliteFile::ChangedRows() const {
    return sqlite3_changes(db_);
}

void SqliteFile::Close() {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    openSystemError_ = 0;
}

int SqliteFile::Execute(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

SqliteStatement::SqliteStatement(const SqliteFile& file, const char* sql)
    : prepared_(sqlite3_prepare_v2(file.handle(), sql, -1, &statement_, nullptr)) {}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

void SqliteStatement::BindInt(int index, std::int64_t value) {
    sqlite3_bind_int64(statement_, index, value);
}

void SqliteStatement::BindText(int index, std::string_view utf8) {
    sqlite3_bind_text64(statement_, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void SqliteStatement::BindBlob(int index, std::string_view bytes) {
    // A zero-length blob still binds as a blob, not as NULL: data must not be a null pointer.
    static const char empty = 0;
    sqlite3_bind_blob64(statement_, index, bytes.empty() ? &empty : bytes.data(), bytes.size(),
                        SQLITE_TRANSIENT);
}

int SqliteStatement::Step() {
    return statement_ ? sqlite3_step(statement_) : SQLITE_MISUSE;
}

void SqliteStatement::Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

std::int64_t SqliteStatement::ColumnInt(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string_view SqliteStatement::ColumnBlob(int column) const {
    const void* data = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    if (!data || size <= 0)
        return {};
    return {static_cast<const char*>(data), static_cast<std::size_t>(size)};
}

bool SqliteStatement::ColumnIsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

} // namespace fv
