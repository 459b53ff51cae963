/*
 * Records are kept as encoded blobs in a SQLite file, which ReadDatabase reads and
 * ObjectStoreTransaction changes. On the way in, a record is checked for repeated identifiers,
 * turned into bytes by EncodeRecord and stored under its database id and a position; on the way
 * out, the rows are taken in position order and RecordDecoder rebuilds the properties. Writing
 * needs Begin, then OpenDatabase before records can be touched, then Commit. The steps of a
 * transaction share one State, whose failed flag turns a later Commit into a rollback. SQLite
 * result codes become the public results in CreateResultOf and OpenResultOf, and readable text in
 * FailureText.
 */
#include "ObjectStore.h"

#include "DeviceRoot.h"
#include "bytes/LittleEndian.h"
#include "sqlite/SqliteFile.h"
#include "text/CodePages.h"

#include <algorithm>
#include <optional>
#include <sqlite3.h>
#include <system_error>

namespace fv {
namespace {

// A database is a row of object_databases; each of its records is one row of object_records holding the
// record's properties encoded by EncodeRecord, numbered in the order they were written. NOCASE compares
// names without regard to ASCII case.
constexpr const char* kObjectStoreSchema =
    "CREATE TABLE object_databases("
    "  id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE, type INTEGER NOT NULL);"
    "CREATE TABLE object_records("
    "  database_id INTEGER NOT NULL, position INTEGER NOT NULL, properties BLOB NOT NULL,"
    "  PRIMARY KEY (database_id, position)) WITHOUT ROWID;";

bool IsValidDatabaseName(std::u16string_view name) {
    // The limit counts UTF-16 code units, before utf8Encode: a name of 32 "é" passes although it
    // takes 64 bytes in the table.
    return !name.empty() && name.size() <= kMaxDatabaseNameLength &&
           name.find(u'\0') == std::u16string_view::npos;
}

CreateDatabaseResult CreateResultOf(int rc) {
    // The low byte is the primary code, so extended codes land in the same case:
    // SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xFF is 19, SQLITE_CONSTRAINT.
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
        return CreateDatabaseResult::Ok;
    case SQLITE_FULL:
        return CreateDatabaseResult::StoreFull;
    // The insert in CreateDatabase always binds a name and a type, so the constraint it can break
    // is the UNIQUE one on the name.
    case SQLITE_CONSTRAINT:
        return CreateDatabaseResult::NameExists;
    case SQLITE_MISUSE:
    case SQLITE_RANGE:
    case SQLITE_TOOBIG:
        return CreateDatabaseResult::InvalidParameter;
    default:
        return CreateDatabaseResult::Other;
    }
}

OpenDatabaseResult OpenResultOf(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
        return OpenDatabaseResult::Ok;
    case SQLITE_DONE: // the look-up by name found no row
        return OpenDatabaseResult::NotFound;
    case SQLITE_NOMEM:
        return OpenDatabaseResult::OutOfMemory;
    case SQLITE_MISUSE:
    case SQLITE_RANGE:
    case SQLITE_TOOBIG:
        return OpenDatabaseResult::InvalidParameter;
    default:
        return OpenDatabaseResult::Other;
    }
}

// Looks the database up by name: SQLITE_ROW with its id, SQLITE_DONE when there is none, or an error.
int FindDatabase(const SqliteFile& file, std::u16string_view name, std::int64_t& id) {
    // The NOCASE collation of the name column applies to this comparison, so "NOTES" finds a
    // database created as "Notes". At most one row can match, because the UNIQUE constraint uses
    // the same collation.
    SqliteStatement select(file, "SELECT id FROM object_databases WHERE name = ?1");
    if (select.prepared() != SQLITE_OK)
        return select.prepared();
    select.BindText(1, utf8Encode(name));
    const int rc = select.Step();
    // The id is written only when a row was found; callers must look for SQLITE_ROW before using
    // it.
    if (rc == SQLITE_ROW)
        id = select.ColumnInt(0);
    return rc;
}

// A record's properties, one after another: identifier (2 bytes), type (1 byte), then the value: 2
// bytes, 1 byte or 8 bytes, or for a string its length in code units (4 bytes) and the code units.
// Every number is little-endian.

std::string EncodeRecord(const ObjectRecord& record) {
    // Properties keep their order and carry no count or end mark; the end of the blob ends the
    // record, and an empty record is an empty blob. A UInt16 property takes 2 + 1 + 2 = 5 bytes,
    // and the string "Hi" takes 2 + 1 + 4 + 4 = 11.
    std::string out;
    for (const Property& property : record) {
        AppendLittleEndian(out, property.id, 2);
        // The enumerator's number goes into the file, so reordering PropertyType or inserting a
        // value before the end would make existing stores decode wrongly.
        out.push_back(static_cast<char>(property.type));
        switch (property.type) {
        case PropertyType::UInt16:
            AppendLittleEndian(out, property.uint16Value, 2);
            break;
        case PropertyType::String:
            AppendLittleEndian(out, property.stringValue.size(), 4);
            out += Utf16ToBytes(property.stringValue);
            break;
        case PropertyType::Bool:
            out.push_back(property.boolValue ? 1 : 0);
            break;
        case PropertyType::FileTimeValue:
            AppendLittleEndian(out, property.fileTimeValue, 8);
            break;
        }
    }
    return out;
}

// Reads the encoding back; a stored blob that does not follow it (a damaged file) gives no record.
class RecordDecoder {
  public:
    // The decoder only views the bytes: they must stay alive and unchanged until Decode returns.
    // The decoded strings are copies and do not depend on them afterwards.
    explicit RecordDecoder(std::string_view bytes) : bytes_(bytes) {}

    std::optional<ObjectRecord> Decode() {
        ObjectRecord record;
        // Each pass consumes one whole property, so a blob cut off in the middle fails in one of
        // the reads below, while an empty blob gives an empty record rather than nullopt.
        while (offset_ < bytes_.size()) {
            std::uint64_t id = 0, type = 0, value = 0;
            if (!Read(2, id) || !Read(1, type))
                return std::nullopt;
            const auto identifier = static_cast<std::uint16_t>(id);
            Property property;
            switch (type) {
            case static_cast<int>(PropertyType::UInt16):
                if (!Read(2, value))
                    return std::nullopt;
                property = Property::UInt16(identifier, static_cast<std::uint16_t>(value));
                break;
            case static_cast<int>(PropertyType::String):
                // Dividing the bytes left, instead of doubling the length read, keeps a wild
                // length from running past the end. With 5 bytes left, 5 / 2 allows 2 code units,
                // and a length of 3 is refused.
                if (!Read(4, value) || value > (bytes_.size() - offset_) / 2)
                    return std::nullopt;
                property = Property::String(identifier, Utf16FromBytes(bytes_.substr(offset_, value * 2)));
                offset_ += value * 2;
                break;
            case static_cast<int>(PropertyType::Bool):
                if (!Read(1, value))
                    return std::nullopt;
                // Any nonzero byte reads as true, though EncodeRecord writes only 0 or 1.
                property = Property::Bool(identifier, value != 0);
                break;
            case static_cast<int>(PropertyType::FileTimeValue):
                if (!Read(8, value))
                    return std::nullopt;
                property = Property::FileTimeValue(identifier, value);
                break;
            // The size of an unknown type's value cannot be told, so there is no way to skip it
            // and reach the next property.
            default:
                return std::nullopt;
            }
            record.push_back(std::move(property));
        }
        return record;
    }

  private:
    bool Read(std::size_t count, std::uint64_t& value) {
        // The subtraction cannot wrap because offset_ never passes the end. When too few bytes are
        // left, both value and offset_ stay as they were.
        if (bytes_.size() - offset_ < count)
            return false;
        value = DecodeLittleEndian(reinterpret_cast<const unsigned char*>(bytes_.data() + offset_), count);
        offset_ += count;
        return true;
    }

    std::string_view bytes_;
    // Start of the next unread byte, at most bytes_.size(). Read advances it for numbers and
    // Decode for the code units of a string, both after checking the bytes left.
    std::size_t offset_ = 0;
};

// The words for a failed SQLite call: the system's own for a failed file operation (a full disk is
// "No space left on device"), SQLite's otherwise.
std::string FailureText(const SqliteFile& file, int rc) {
    const int systemError = file.systemError();
    // Extended codes are reduced to their primary one for the test below: SQLITE_IOERR_WRITE is
    // 778, and 778 & 0xFF is 10, SQLITE_IOERR.
    const int primary = rc & 0xFF;
    if (systemError != 0 && (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN))
        return std::error_code(systemError, std::generic_category()).message();
    return sqlite3_errstr(rc);
}

bool HasRepeatedIdentifier(const ObjectRecord& record) {
    // Sorting a copy of the identifiers brings equal ones together and leaves the record's own
    // order alone: 7, 3, 7 becomes 3, 7, 7, and the neighbouring sevens give true.
    std::vector<std::uint16_t> ids;
    ids.reserve(record.size());
    for (const Property& property : record)
        ids.push_back(property.id);
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) != ids.end();
}

} // namespace

std::filesystem::path ObjectStoreFile() {
    return DeviceRoot() / "objectstore.db";
}

// Like the other makers, this sets only the value its type uses and leaves the rest at their
// defaults. The defaulted operator== compares every field, so a stray value in an unused one would
// make equal properties differ.
Property Property::UInt16(std::uint16_t id, std::uint16_t value) {
    Property property;
    property.id = id;
    property.type = PropertyType::UInt16;
    property.uint16Value = value;
    return property;
}

Property Property::String(std::uint16_t id, std::u16string_view value) {
    Property property;
    property.id = id;
    property.type = PropertyType::String;
    property.stringValue = value;
    return property;
}

Property Property::Bool(std::uint16_t id, bool value) {
    Property property;
    property.id = id;
    property.type = PropertyType::Bool;
    property.boolValue = value;
    return property;
}

Property Property::FileTimeValue(std::uint16_t id, FileTime value) {
    Property property;
    property.id = id;
    property.type = PropertyType::FileTimeValue;
    property.fileTimeValue = value;
    return property;
}

OpenDatabaseResult ReadDatabase(std::u16string_view name, std::vector<ObjectRecord>& records,
                                std::string* failure) {
    records.clear();
    // Failures after some records were read go through here so that the caller never gets a
    // partial list. The reason is copied before the call ends, which lets callers pass the text of
    // a temporary string. A NotFound returned directly leaves *failure untouched.
    const auto failed = [&](OpenDatabaseResult result, const char* reason) {
        records.clear();
        if (failure != nullptr)
            *failure = reason;
        return result;
    };
    if (!IsValidDatabaseName(name))
        return failed(OpenDatabaseResult::InvalidParameter, "invalid database name");
    // Reading never creates the store: without the file there is no database to find.
    std::error_code error;
    const std::filesystem::path path = ObjectStoreFile();
    // A missing file gives false without setting error; error is set when the question itself
    // could not be answered, and that must not pass for an absent database.
    if (!std::filesystem::exists(path, error)) {
        if (error)
            return failed(OpenDatabaseResult::Other, "the store cannot be reached");
        return OpenDatabaseResult::NotFound;
    }
    // Read only: reading works on a full disk and changes nothing.
    SqliteFile file;
    // From here rc carries the first failure forward: each later step runs only while rc is
    // SQLITE_OK, and the tests after FindDatabase sort out the result.
    int rc = file.OpenForReading(path);
    std::int64_t version = 0;
    if (rc == SQLITE_OK && file.ReadUserVersion(version) == SQLITE_OK && version == 0)
        return OpenDatabaseResult::NotFound; // a store whose tables were never made holds no database
    // One read transaction: the records come from one committed state even while another process saves.
    if (rc == SQLITE_OK)
        rc = file.Execute("BEGIN");
    std::int64_t id = 0;
    if (rc == SQLITE_OK)
        rc = FindDatabase(file, name, id);
    if (rc == SQLITE_DONE)
        return OpenDatabaseResult::NotFound;
    // FindDatabase succeeds with SQLITE_ROW, not SQLITE_OK, so whatever else arrives here is an
    // error from opening, BEGIN or the look-up.
    if (rc != SQLITE_ROW)
        return failed(OpenResultOf(rc), FailureText(file, rc).c_str());
    SqliteStatement select(file,
                           "SELECT properties FROM object_records WHERE database_id = ?1 ORDER BY position");
    select.BindInt(1, id);
    while ((rc = select.Step()) == SQLITE_ROW) {
        // The blob is decoded completely before the next Step, which may invalidate the memory
        // SQLite lent for the column.
        std::optional<ObjectRecord> record = RecordDecoder(select.ColumnBlob(0)).Decode();
        if (!record)
            return failed(OpenDatabaseResult::Other, "a stored record is damaged");
        records.push_back(std::move(*record));
    }
    // The loop also stops on an error; only SQLITE_DONE proves that the last record was reached.
    if (rc != SQLITE_DONE)
        return failed(OpenResultOf(rc), sqlite3_errstr(rc));
    return OpenDatabaseResult::Ok;
}

struct ObjectStoreTransaction::State {
    SqliteFile file;
    // True from a successful Begin until Commit or Rollback; the methods that change the store
    // refuse to work without it.
    bool active = false;
    // Set when a record step fails and cleared only by Begin. While it is set, Commit rolls back,
    // even if later steps succeeded.
    bool failed = false;
    // Id of the database the record methods work on; empty until OpenDatabase succeeds, and again
    // after its deletion or a rollback.
    std::optional<std::int64_t> openDatabase;
    // Position the next AppendRecord writes; meaningful only while openDatabase holds an id.
    std::int64_t nextPosition = 0;
    // Made by the first AppendRecord and reused by later ones, so that the SQL is not prepared for
    // each record. It is declared after file and therefore destroyed before it: a statement must
    // be finalized before its connection closes.
    std::unique_ptr<SqliteStatement> insertRecord;
    std::string failure;

    // Keeps why rc failed; gives rc.
    int note(int rc) {
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
            failure = FailureText(file, rc);
        return rc;
    }
};

ObjectStoreTransaction::ObjectStoreTransaction() : state_(std::make_unique<State>()) {}

ObjectStoreTransaction::~ObjectStoreTransaction() {
    // After a successful Commit active is false, so this sends no ROLLBACK and the committed
    // changes stay.
    Rollback();
}

bool ObjectStoreTransaction::Begin() {
    // A second Begin leaves the running transaction and its changes as they are.
    if (state_->active)
        return false;
    // A transaction object that has committed may begin again on the file it already has open.
    if (!state_->file.handle()) {
        const int rc = state_->file.Open(ObjectStoreFile(), kObjectStoreSchema);
        if (state_->note(rc) != SQLITE_OK)
            return false;
    }
    // The write lock is taken at once, so that a second writer waits here rather than failing later.
    if (state_->note(state_->file.Execute("BEGIN IMMEDIATE")) != SQLITE_OK)
        return false;
    state_->active = true;
    state_->failed = false;
    return true;
}

CreateDatabaseResult ObjectStoreTransaction::CreateDatabase(std::u16string_view name, std::uint32_t type) {
    if (!state_->active || !IsValidDatabaseName(name))
        return CreateDatabaseResult::InvalidParameter;
    SqliteStatement insert(state_->file, "INSERT INTO object_databases (name, type) VALUES (?1, ?2)");
    if (insert.prepared() != SQLITE_OK)
        return CreateResultOf(state_->note(insert.prepared()));
    insert.BindText(1, utf8Encode(name));
    insert.BindInt(2, type);
    // A name already taken undoes only this insert; the transaction stays usable and failed is not
    // set.
    return CreateResultOf(state_->note(insert.Step()));
}

bool ObjectStoreTransaction::DeleteDatabase(std::u16string_view name) {
    if (!state_->active || !IsValidDatabaseName(name))
        return false;
    std::int64_t id = 0;
    if (FindDatabase(state_->file, name, id) != SQLITE_ROW)
        return false;
    // An empty openDatabase never equals an id. Forgetting a deleted database keeps AppendRecord
    // from writing rows that belong to no database.
    if (state_->openDatabase == id)
        state_->openDatabase.reset();
    // The schema links the tables by no foreign key, so the records must be deleted explicitly.
    // Left behind, they could show up in a later database, since SQLite may give a freed id out
    // again.
    SqliteStatement records(state_->file, "DELETE FROM object_records WHERE database_id = ?1");
    SqliteStatement database(state_->file, "DELETE FROM object_databases WHERE id = ?1");
    for (SqliteStatement* statement : {&records, &database}) {
        statement->BindInt(1, id);
        if (statement->Step() != SQLITE_DONE)
            return false;
    }
    return true;
}

CreateDatabaseResult ObjectStoreTransaction::RecreateDatabase(std::u16string_view name, std::uint32_t type) {
    // The result is ignored because false is normal when no such database exists. If the old row
    // is still there, the UNIQUE name makes CreateDatabase report NameExists.
    DeleteDatabase(name);
    return CreateDatabase(name, type);
}

OpenDatabaseResult ObjectStoreTransaction::OpenDatabase(std::u16string_view name) {
    if (!state_->active || !IsValidDatabaseName(name))
        return OpenDatabaseResult::InvalidParameter;
    // The previous database is closed first, so after a failed open no append can end up in it.
    state_->openDatabase.reset();
    std::int64_t id = 0;
    const int rc = state_->note(FindDatabase(state_->file, name, id));
    if (rc != SQLITE_ROW)
        return OpenResultOf(rc);
    // The next position follows the highest one rather than the row count, so gaps in the
    // numbering cannot cause a collision: positions 0 and 2 give 3, where the count would give 2.
    // Without records max is NULL and coalesce gives 0.
    SqliteStatement last(state_->file, "SELECT coalesce(max(position) + 1, 0) FROM object_records"
                                       " WHERE database_id = ?1");
    last.BindInt(1, id);
    const int lastRc = state_->note(last.Step());
    if (lastRc != SQLITE_ROW)
        return OpenResultOf(lastRc);
    state_->nextPosition = last.ColumnInt(0);
    state_->openDatabase = id;
    return OpenDatabaseResult::Ok;
}

bool ObjectStoreTransaction::AppendRecord(const ObjectRecord& record) {
    // Misuse marks the transaction failed just as a write error does: a caller that ignores the
    // result still cannot commit a database lacking this record.
    if (!state_->active || !state_->openDatabase || HasRepeatedIdentifier(record)) {
        state_->failed = true;
        return false;
    }
    if (!state_->insertRecord) {
        state_->insertRecord = std::make_unique<SqliteStatement>(
            state_->file,
            "INSERT INTO object_records (database_id, position, properties) VALUES (?1, ?2, ?3)");
    }
    SqliteStatement& insert = *state_->insertRecord;
    // A statement that has been stepped must be reset before it takes new values.
    insert.Reset();
    insert.BindInt(1, *state_->openDatabase);
    insert.BindInt(2, state_->nextPosition);
    insert.BindBlob(3, EncodeRecord(record));
    if (state_->note(insert.Step()) != SQLITE_DONE) {
        state_->failed = true;
        return false;
    }
    // The position advances only after a successful insert, so appended records are numbered
    // without gaps.
    ++state_->nextPosition;
    return true;
}

bool ObjectStoreTransaction::SetRecords(const std::vector<ObjectRecord>& records) {
    // Stored blobs are compared with the new encodings position by position. With A, B, C stored
    // and A, X wanted, position 0 is skipped, position 1 is rewritten and position 2 is deleted by
    // the last statement.
    State& state = *state_;
    if (!state.active || !state.openDatabase) {
        state.failed = true;
        return false;
    }
    const std::int64_t database = *state.openDatabase;
    std::vector<std::optional<std::string>> stored; // by position; none where no record stands
    {
        SqliteStatement select(state.file, "SELECT position, properties FROM object_records"
                                           " WHERE database_id = ?1 ORDER BY position");
        select.BindInt(1, database);
        int rc;
        while ((rc = select.Step()) == SQLITE_ROW) {
            const std::int64_t position = select.ColumnInt(0);
            // Rows past the new end need no comparison, as they are deleted below.
            if (position >= 0 && position < static_cast<std::int64_t>(records.size())) {
                // Rows come in ascending position, so the resize only ever grows the vector and
                // fills gaps with empty entries: positions 0 and 2 give a blob, nothing, a blob.
                stored.resize(static_cast<std::size_t>(position) + 1);
                stored.back() = std::string(select.ColumnBlob(1));
            }
        }
        if (state.note(rc) != SQLITE_DONE) {
            state.failed = true;
            return false;
        }
    }
    SqliteStatement write(state.file,
                          "INSERT OR REPLACE INTO object_records (database_id, position, properties)"
                          " VALUES (?1, ?2, ?3)");
    for (std::size_t position = 0; position < records.size(); ++position) {
        // Records are checked as they are reached, so earlier positions may already be rewritten
        // when one is refused; the failed flag keeps that mixture from being committed.
        if (HasRepeatedIdentifier(records[position])) {
            state.failed = true;
            return false;
        }
        const std::string encoded = EncodeRecord(records[position]);
        // An empty entry equals no string, not even the empty encoding of a record without
        // properties, so gaps are always written.
        if (position < stored.size() && stored[position] == encoded)
            continue;
        write.Reset();
        write.BindInt(1, database);
        write.BindInt(2, static_cast<std::int64_t>(position));
        write.BindBlob(3, encoded);
        if (state.note(write.Step()) != SQLITE_DONE) {
            state.failed = true;
            return false;
        }
    }
    SqliteStatement rest(state.file, "DELETE FROM object_records WHERE database_id = ?1 AND position >= ?2");
    rest.BindInt(1, database);
    rest.BindInt(2, static_cast<std::int64_t>(records.size()));
    if (state.note(rest.Step()) != SQLITE_DONE) {
        state.failed = true;
        return false;
    }
    // A following AppendRecord continues directly after the new last record.
    state.nextPosition = static_cast<std::int64_t>(records.size());
    return true;
}

std::int64_t ObjectStoreTransaction::RecordCount() {
    if (!state_->active || !state_->openDatabase)
        return -1;
    SqliteStatement count(state_->file, "SELECT count(*) FROM object_records WHERE database_id = ?1");
    count.BindInt(1, *state_->openDatabase);
    // Reading the count changes nothing, so a failure here gives -1 without setting failed.
    return state_->note(count.Step()) == SQLITE_ROW ? count.ColumnInt(0) : -1;
}

bool ObjectStoreTransaction::ReplaceRecord(std::int64_t position, const ObjectRecord& record) {
    State& state = *state_;
    if (!state.active || !state.openDatabase || HasRepeatedIdentifier(record)) {
        state.failed = true;
        return false;
    }
    SqliteStatement update(state.file, "UPDATE object_records SET properties = ?3"
                                       " WHERE database_id = ?1 AND position = ?2");
    update.BindInt(1, *state.openDatabase);
    update.BindInt(2, position);
    update.BindBlob(3, EncodeRecord(record));
    // An UPDATE that matches no row still ends with SQLITE_DONE; only the number of changed rows
    // shows that a record stood at the position.
    if (state.note(update.Step()) != SQLITE_DONE || state.file.ChangedRows() != 1) {
        state.failed = true;
        return false;
    }
    return true;
}

bool ObjectStoreTransaction::Commit() {
    if (!state_->active)
        return false;
    // A failed append leaves a database with records missing: such a state is never made durable.
    if (state_->failed) {
        Rollback();
        return false;
    }
    // The cached insert is finalized before COMMIT, which SQLite refuses while a writing statement
    // is unfinished. The next AppendRecord prepares a new one.
    state_->insertRecord.reset();
    if (state_->note(state_->file.Execute("COMMIT")) != SQLITE_OK) {
        // A COMMIT that fails, for example because the database is busy, can leave the transaction
        // open; rolling back releases its lock and lets Begin be called again.
        Rollback();
        return false;
    }
    state_->active = false;
    return true;
}

const std::string& ObjectStoreTransaction::failure() const {
    return state_->failure;
}

// May be called at any time, also twice or without a Begin. The failure text is kept, so the
// reason can still be read afterwards.
void ObjectStoreTransaction::Rollback() {
    state_->insertRecord.reset();
    state_->openDatabase.reset();
    if (state_->active)
        state_->file.Execute("ROLLBACK");
    state_->active = false;
}

} // namespace fv
