#pragma once

#include "time/SystemTime.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fv {

// The object store: named databases, each an ordered list of records of typed properties, kept in
// objectstore.db at the device root and shared by every process of the device. Database names are at
// most kMaxDatabaseNameLength characters and compared without regard to ASCII case.

inline constexpr std::size_t kMaxDatabaseNameLength = 32;

// The file of the object store: objectstore.db at the device root.
std::filesystem::path ObjectStoreFile();

enum class PropertyType : std::uint8_t { UInt16, String, Bool, FileTimeValue };

// One property of a record: an identifier and a value of one of the four types. Build with the makers.
struct Property {
    std::uint16_t id = 0;
    PropertyType type = PropertyType::UInt16;
    std::uint16_t uint16Value = 0;
    std::u16string stringValue;
    bool boolValue = false;
    FileTime fileTimeValue = 0;

    static Property UInt16(std::uint16_t id, std::uint16_t value);
    static Property String(std::uint16_t id, std::u16string_view value);
    static Property Bool(std::uint16_t id, bool value);
    static Property FileTimeValue(std::uint16_t id, FileTime value);

    bool operator==(const Property&) const = default;
};

// The properties of a record in the order they were written. A record holds each identifier once.
using ObjectRecord = std::vector<Property>;

enum class CreateDatabaseResult : std::uint8_t { Ok, StoreFull, InvalidParameter, NameExists, Other };
enum class OpenDatabaseResult : std::uint8_t { Ok, NotFound, OutOfMemory, InvalidParameter, Other };

// Opens the named database for reading and reads all its records in stored order. NotFound when no
// database has the name; on any failure records is left empty and, when failure is given, it receives
// the reason ("database is locked", "file is not a database"...).
OpenDatabaseResult ReadDatabase(std::u16string_view name, std::vector<ObjectRecord>& records,
                                std::string* failure = nullptr);

// One write transaction on the object store. Nothing it does is seen by other processes, or survives
// a crash, before Commit succeeds; destroying it uncommitted rolls everything back, so replacing a
// database (OpenDatabase and SetRecords, or RecreateDatabase, OpenDatabase and AppendRecord for each
// record, then Commit) leaves either the old or the new content whole. Other writers wait for it (up to a few seconds) and then fail.
class ObjectStoreTransaction {
  public:
    ObjectStoreTransaction();
    ~ObjectStoreTransaction();
    ObjectStoreTransaction(const ObjectStoreTransaction&) = delete;
    ObjectStoreTransaction& operator=(const ObjectStoreTransaction&) = delete;

    // Opens the store (creating it and its folders when missing) and starts the transaction. False
    // when the store cannot be opened or stays locked by another writer.
    bool Begin();

    // Creates an empty database with the name and type number.
    CreateDatabaseResult CreateDatabase(std::u16string_view name, std::uint32_t type);
    // Deletes the database with its records; false when there is none of that name.
    bool DeleteDatabase(std::u16string_view name);
    // Deletes the database when it exists, then creates it empty.
    CreateDatabaseResult RecreateDatabase(std::u16string_view name, std::uint32_t type);

    // Opens the named database for writing; AppendRecord then adds records after its last one.
    OpenDatabaseResult OpenDatabase(std::u16string_view name);
    // Appends a record to the open database. False when no database is open, the record holds an
    // identifier twice, or the write fails; the transaction can then only be rolled back.
    bool AppendRecord(const ObjectRecord& record);
    // Makes the open database hold exactly records, in this order. A stored record that stays the same
    // is not written again, so that changing one record of many writes one. False as AppendRecord.
    bool SetRecords(const std::vector<ObjectRecord>& records);
    // How many records the open database holds; -1 when none is open or it cannot be told.
    std::int64_t RecordCount();
    // Puts record in the place of the open database's record at position (counted from 0 in stored
    // order). False when no record stands there, or as AppendRecord.
    bool ReplaceRecord(std::int64_t position, const ObjectRecord& record);

    // Makes every change of the transaction durable at once. False when it could not; nothing is kept.
    bool Commit();
    // Discards every change; also done by the destructor when Commit has not succeeded.
    void Rollback();

    // Why the last step that failed did ("No space left on device", "database is locked"); empty while
    // none has.
    const std::string& failure() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace fv
