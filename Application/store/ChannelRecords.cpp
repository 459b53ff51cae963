/*
 * Turns channel and group lists into property records of the object store and back. Writing
 * converts the whole list first, then replaces the database in one transaction; a change to one
 * channel can take a shorter way that replaces a single record. Loading reads the records, sorts
 * them by their stored position and fills structures that start from defaults, so a missing
 * property is no error. The Write functions return the failure text and leave the telling to their
 * caller, while the Save functions and RecreateDatabase show it themselves. The list index is what
 * gets stored as the position, so callers pass lists in the order to be kept.
 */
#include "ChannelRecords.h"

#include "MessageBox.h"
#include "objectstore/ObjectStore.h"
#include "protect/DataProtection.h"
#include "text/CodePages.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace fv {
namespace {

// Given to both databases when they are created; nothing here compares it when one is opened.
constexpr std::uint32_t kCatalogueDatabaseType = 1409;

namespace channelProperty {
// These ids are part of the stored format. A property is found by id and type together, so
// changing either makes existing records read as if they lacked the value, and the default takes
// its place without an error.
constexpr std::uint16_t kGroupId = 0;
constexpr std::uint16_t kTitle = 1;
constexpr std::uint16_t kFolderName = 2;
constexpr std::uint16_t kUrl = 3;
constexpr std::uint16_t kUser = 4;
constexpr std::uint16_t kPassword = 5;
constexpr std::uint16_t kAllRead = 6;
constexpr std::uint16_t kRefreshInterval = 7;
constexpr std::uint16_t kReservedFlag = 8;
constexpr std::uint16_t kPosition = 9;
constexpr std::uint16_t kRefreshMode = 10;
// No property here has the id 11; the numbering goes from 10 to 12.
constexpr std::uint16_t kTakeTitleFromFeed = 12;
constexpr std::uint16_t kLastRefresh = 13;
constexpr std::uint16_t kLastTtl = 14;
} // namespace channelProperty

namespace groupProperty {
// Numbered separately from the channel properties: 0 is the group's own id here and the id of the
// channel's group there. Both are stored as 16 bits, so a channel still matches its group after a
// reload.
constexpr std::uint16_t kId = 0;
constexpr std::uint16_t kName = 1;
constexpr std::uint16_t kPosition = 2;
} // namespace groupProperty

void ShowSaveError(std::u16string_view text) {
    ShowMessage(text, kMessageCaption, MessageIcon::Error);
}

// What could not be written, where, and why, for the user.
std::u16string SaveFailureText(std::u16string_view list, std::string_view reason) {
    // With the list "channels" and the reason "the store is full", the text reads: The channels
    // could not be written to, the store's path, then (the store is full) and a full stop. An
    // empty reason leaves out the parentheses.
    std::u16string text = u"The ";
    text += list;
    text += u" could not be written to " + utf8Decode(ObjectStoreFile().string());
    if (!reason.empty())
        text += u" (" + utf8Decode(reason) + u")";
    return text + u".";
}

// Any name other than the channel database's counts as the groups.
std::u16string_view ListName(std::u16string_view database) {
    return database == kChannelDatabaseName ? u"channels" : u"groups";
}

// Why a step of the transaction failed: its own words, else those of the result.
std::string Reason(const ObjectStoreTransaction& transaction, std::string_view fallback) {
    return transaction.failure().empty() ? std::string(fallback) : transaction.failure();
}

// An empty result means success. The caller owns the transaction, so the new database becomes part
// of whatever the caller commits.
std::optional<std::string> CreateIn(ObjectStoreTransaction& transaction, std::u16string_view name) {
    switch (transaction.RecreateDatabase(name, kCatalogueDatabaseType)) {
    case CreateDatabaseResult::Ok:
        return std::nullopt;
    case CreateDatabaseResult::StoreFull:
        return Reason(transaction, "the store is full");
    case CreateDatabaseResult::InvalidParameter:
        return Reason(transaction, "a parameter was refused");
    case CreateDatabaseResult::NameExists:
        return Reason(transaction, "a database of that name exists");
    case CreateDatabaseResult::Other:
        break;
    }
    return Reason(transaction, "the database could not be created");
}

// The whole database is replaced in one transaction: a crash or a failed write in the middle leaves the
// previous list whole, where emptying the database first would lose every subscription. Only the records
// that changed are written: renaming one channel of thousands writes one. Gives why it could not be
// replaced.
std::optional<std::string> ReplaceDatabase(std::u16string_view name,
                                           const std::vector<ObjectRecord>& records) {
    // Each failure below returns before Commit is reached, and the reason is taken from the
    // transaction while it still exists.
    ObjectStoreTransaction transaction;
    if (!transaction.Begin())
        return Reason(transaction, "the store cannot be opened");
    OpenDatabaseResult opened = transaction.OpenDatabase(name);
    // On the first save the database is created inside the same transaction and then opened again.
    // The switch below judges that second result, so a NotFound there is a real failure and not a
    // first start.
    if (opened == OpenDatabaseResult::NotFound) {
        if (auto failure = CreateIn(transaction, name))
            return failure;
        opened = transaction.OpenDatabase(name);
    }
    switch (opened) {
    case OpenDatabaseResult::Ok:
        break;
    case OpenDatabaseResult::NotFound:
        return Reason(transaction, "the database was not found");
    case OpenDatabaseResult::OutOfMemory:
        return Reason(transaction, "out of memory");
    case OpenDatabaseResult::InvalidParameter:
        return Reason(transaction, "a parameter was refused");
    case OpenDatabaseResult::Other:
        return Reason(transaction, "the database cannot be opened");
    }
    // The records go in list order, which WriteChannelRecord counts on when it addresses a record
    // by its position.
    if (!transaction.SetRecords(records))
        return Reason(transaction, "a record could not be written");
    if (!transaction.Commit())
        return Reason(transaction, "the changes could not be committed");
    return std::nullopt;
}

std::optional<std::u16string> WriteDatabase(std::u16string_view name, const std::vector<ObjectRecord>& records) {
    if (const auto failure = ReplaceDatabase(name, records))
        return SaveFailureText(ListName(name), *failure);
    return std::nullopt;
}

// The records of a database ordered by the position each one holds; records that claim the same
// position keep their stored order. The list ends empty when the database cannot be read, and failure
// tells why unless the database does not exist yet.
bool ReadRecordsByPosition(std::u16string_view name, std::uint16_t positionId, std::vector<ObjectRecord>& records,
                           std::string* failure) {
    records.clear();
    std::string reason;
    const OpenDatabaseResult result = ReadDatabase(name, records, &reason);
    // The reason is blanked for a database that does not exist as well as for success.
    // CreateCatalogue depends on this: false with an empty reason means nothing is stored yet,
    // false with a reason means the store could not be read.
    if (failure != nullptr)
        *failure = result == OpenDatabaseResult::Ok || result == OpenDatabaseResult::NotFound ? "" : reason;
    switch (result) {
    case OpenDatabaseResult::Ok:
        break;
    case OpenDatabaseResult::NotFound: // the first start
        return false;
    // This case and the next show a message here and also hand the reason to the caller; Other
    // only hands it over.
    case OpenDatabaseResult::OutOfMemory:
        ShowMessage(u"Error 108", kMessageCaption, MessageIcon::None);
        return false;
    case OpenDatabaseResult::InvalidParameter:
        ShowMessage(u"Error 109", kMessageCaption, MessageIcon::None);
        return false;
    case OpenDatabaseResult::Other: // the caller reports the failure it is given
        return false;
    }
    const auto position = [positionId](const ObjectRecord& record) {
        for (const Property& property : record)
            if (property.id == positionId && property.type == PropertyType::UInt16)
                return static_cast<std::uint32_t>(property.uint16Value);
        // One above 65,535, the largest position a 16-bit property can hold, so no stored position
        // ties with it. A position property of another type counts as missing too.
        return std::uint32_t{0x10000}; // without a position: after the others
    };
    // The sort has to be stable for records with equal positions, or with none, to stay in stored
    // order.
    std::stable_sort(records.begin(), records.end(),
                     [&](const ObjectRecord& a, const ObjectRecord& b) { return position(a) < position(b); });
    return true;
}

// The first match wins. The pointer leads into the record, so it holds only while the record lives
// and its properties are not changed.
const Property* FindProperty(const ObjectRecord& record, std::uint16_t id, PropertyType type) {
    for (const Property& property : record)
        if (property.id == id && property.type == type)
            return &property;
    return nullptr;
}

// Without the property the field keeps what it had, which is how the defaults set before reading
// survive. The value read is between 0 and 65,535, never negative.
void ReadUInt16(const ObjectRecord& record, std::uint16_t id, std::int32_t& field) {
    if (const Property* property = FindProperty(record, id, PropertyType::UInt16))
        field = property->uint16Value;
}

// The capacity is applied on reading as well, so a longer stored text cannot bring an overlong
// field into memory.
void ReadText(const ObjectRecord& record, std::uint16_t id, std::size_t capacity, std::u16string& field) {
    if (const Property* property = FindProperty(record, id, PropertyType::String))
        field = CapText(property->stringValue, capacity);
}

void ReadBool(const ObjectRecord& record, std::uint16_t id, bool& field) {
    if (const Property* property = FindProperty(record, id, PropertyType::Bool))
        field = property->boolValue;
}

// The stored file time has no time-zone shift; 0 stands for never refreshed.
SystemTime LastRefreshFromFileTime(FileTime stored) {
    // A stored time that cannot be converted is treated like 0 and gives the empty time.
    SystemTime time;
    if (stored == 0 || !FileTimeToSystemTime(stored, time))
        return SystemTime{};
    return time;
}

// A time that cannot be converted is stored as 0 and so reads back as never refreshed.
FileTime LastRefreshToFileTime(const SystemTime& time) {
    FileTime stored = 0;
    return SystemTimeToFileTime(time, stored) ? stored : 0;
}

// Values above 65,535 keep their low 16 bits, as the 16-bit properties hold.
std::uint16_t Low16(std::int32_t value) {
    // Going through the unsigned type keeps the low bits of negative values too: -1 becomes
    // 65,535, and 70,000 becomes 4,464.
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFF);
}

// False means the password could not be protected; the record is then left untouched, since it is
// filled only afterwards.
bool ChannelToObject(const ChannelRecord& channel, std::size_t position, ObjectRecord& record) {
    namespace id = channelProperty;
    std::u16string protectedPassword;
    // The cap applies to the plain password, before protection. The protected form is stored at
    // full length, because cutting it would leave something that cannot be opened again.
    if (!ProtectText(CapText(channel.password, kCredentialCapacity), protectedPassword))
        return false;
    // The position comes from the list index, not from the channel. The types chosen here must
    // match those ChannelFromObject asks for.
    record = {
        Property::UInt16(id::kGroupId, Low16(channel.groupId)),
        Property::String(id::kTitle, CapText(channel.title, kTitleCapacity)),
        Property::String(id::kFolderName, CapText(channel.folderName, kFolderNameCapacity)),
        Property::String(id::kUrl, CapText(channel.url, kUrlCapacity)),
        Property::String(id::kUser, CapText(channel.user, kCredentialCapacity)),
        Property::String(id::kPassword, protectedPassword),
        Property::Bool(id::kAllRead, channel.allRead),
        Property::UInt16(id::kRefreshInterval, Low16(channel.refreshInterval)),
        Property::Bool(id::kReservedFlag, channel.reservedFlag),
        Property::UInt16(id::kPosition, Low16(static_cast<std::int32_t>(position))),
        Property::UInt16(id::kRefreshMode, Low16(static_cast<std::int8_t>(channel.refreshMode))),
        Property::Bool(id::kTakeTitleFromFeed, channel.takeTitleFromFeed),
        Property::FileTimeValue(id::kLastRefresh, LastRefreshToFileTime(channel.lastRefresh)),
        Property::UInt16(id::kLastTtl, Low16(channel.lastTtl)),
    };
    return true;
}

ChannelRecord ChannelFromObject(const ObjectRecord& record) {
    namespace id = channelProperty;
    // Defaults go in first, since each read below changes its field only when the property is
    // there with the expected type.
    ChannelRecord channel;
    InitChannelRecord(channel);
    ReadUInt16(record, id::kGroupId, channel.groupId);
    ReadText(record, id::kTitle, kTitleCapacity, channel.title);
    ReadText(record, id::kFolderName, kFolderNameCapacity, channel.folderName);
    ReadText(record, id::kUrl, kUrlCapacity, channel.url);
    ReadText(record, id::kUser, kCredentialCapacity, channel.user);
    if (const Property* property = FindProperty(record, id::kPassword, PropertyType::String)) {
        // A form that cannot be opened (another user's key) gives an empty password.
        std::u16string password;
        UnprotectText(property->stringValue, password);
        channel.password = CapText(password, kCredentialCapacity);
    }
    ReadBool(record, id::kAllRead, channel.allRead);
    ReadUInt16(record, id::kRefreshInterval, channel.refreshInterval);
    ReadBool(record, id::kReservedFlag, channel.reservedFlag);
    // The mode is a signed byte, widened when stored: -1 is written as 0xFFFF, its low byte 0xFF
    // is taken here, and the cast to a signed byte gives -1 again.
    if (const Property* property = FindProperty(record, id::kRefreshMode, PropertyType::UInt16))
        channel.refreshMode =
            static_cast<RefreshMode>(static_cast<std::int8_t>(property->uint16Value & 0xFF));
    ReadBool(record, id::kTakeTitleFromFeed, channel.takeTitleFromFeed);
    if (const Property* property = FindProperty(record, id::kLastRefresh, PropertyType::FileTimeValue))
        channel.lastRefresh = LastRefreshFromFileTime(property->fileTimeValue);
    ReadUInt16(record, id::kLastTtl, channel.lastTtl);
    return channel;
}

} // namespace

std::u16string CapText(std::u16string_view text, std::size_t capacity) {
    // The capacity counts one place more than the text may fill: with 5, "title" becomes "titl".
    // Capacities 0 and 1 both give an empty text; without the test, 0 - 1 would wrap to a huge
    // length and keep everything.
    return std::u16string(text.substr(0, capacity == 0 ? 0 : capacity - 1));
}

void InitChannelRecord(ChannelRecord& record) {
    record = ChannelRecord{};
}

// Runs in a transaction of its own, so the new database is in place once this returns true.
// Failures are shown here, and the caller needs only the result.
bool RecreateDatabase(std::u16string_view name) {
    ObjectStoreTransaction transaction;
    if (!transaction.Begin()) {
        ShowSaveError(SaveFailureText(ListName(name), Reason(transaction, "the store cannot be opened")));
        return false;
    }
    if (const auto failure = CreateIn(transaction, name)) {
        ShowSaveError(SaveFailureText(ListName(name), *failure));
        return false;
    }
    if (!transaction.Commit()) {
        ShowSaveError(SaveFailureText(ListName(name), Reason(transaction, "the changes could not be committed")));
        return false;
    }
    return true;
}

// All channels are converted before the store is opened, so one password that cannot be protected
// stops the save with nothing written.
std::optional<std::u16string> WriteChannelRecords(const std::vector<ChannelRecord>& channels) {
    std::vector<ObjectRecord> records(channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i) {
        // Without the protection key the passwords could only be stored in the clear or lost: the
        // previous catalogue stays instead.
        if (!ChannelToObject(channels[i], i, records[i]))
            return SaveFailureText(u"channels", "the passwords cannot be protected");
    }
    return WriteDatabase(kChannelDatabaseName, records);
}

// The position must be below the size of the list, as it is not checked. The list is the whole one
// in stored order, needed for its length and for the fallback.
std::optional<std::u16string> WriteChannelRecord(const std::vector<ChannelRecord>& channels,
                                                 std::size_t position) {
    ObjectRecord record;
    if (!ChannelToObject(channels[position], position, record))
        return SaveFailureText(u"channels", "the passwords cannot be protected");
    {
        // The block ends this transaction before the fallback begins its own.
        ObjectStoreTransaction transaction;
        if (!transaction.Begin())
            return SaveFailureText(u"channels", Reason(transaction, "the store cannot be opened"));
        // Equal counts are what allow replacing by number: with 12 records stored and 13 channels
        // given, the whole list is written instead. The count does not show whether other records
        // are current; SaveChannel checks that before calling.
        if (transaction.OpenDatabase(kChannelDatabaseName) == OpenDatabaseResult::Ok &&
            transaction.RecordCount() == static_cast<std::int64_t>(channels.size())) {
            if (!transaction.ReplaceRecord(static_cast<std::int64_t>(position), record))
                return SaveFailureText(u"channels", Reason(transaction, "the record could not be written"));
            if (!transaction.Commit())
                return SaveFailureText(u"channels",
                                       Reason(transaction, "the changes could not be committed"));
            return std::nullopt;
        }
    }
    // A list not stored yet, or stored with another length.
    return WriteChannelRecords(channels);
}

// Nothing here needs protecting, so a failure can come only from the store.
std::optional<std::u16string> WriteGroupRecords(const std::vector<GroupRecord>& groups) {
    namespace id = groupProperty;
    std::vector<ObjectRecord> records;
    records.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i)
        records.push_back({Property::UInt16(id::kId, Low16(groups[i].id)),
                           Property::String(id::kName, CapText(groups[i].name, kTitleCapacity)),
                           Property::UInt16(id::kPosition, Low16(static_cast<std::int32_t>(i)))});
    return WriteDatabase(kGroupDatabaseName, records);
}

// For callers that want the failure shown at once; WriteList in CatalogueStorage.cpp uses the
// Write function to decide itself when to tell.
bool SaveChannelRecords(const std::vector<ChannelRecord>& channels) {
    const auto failure = WriteChannelRecords(channels);
    if (failure)
        ShowSaveError(*failure);
    return !failure;
}

bool SaveGroupRecords(const std::vector<GroupRecord>& groups) {
    const auto failure = WriteGroupRecords(groups);
    if (failure)
        ShowSaveError(*failure);
    return !failure;
}

// The list is emptied before reading, so it never keeps old channels when this returns false. The
// failure pointer may be null.
bool LoadChannelRecords(std::vector<ChannelRecord>& channels, std::string* failure) {
    channels.clear();
    std::vector<ObjectRecord> records;
    if (!ReadRecordsByPosition(kChannelDatabaseName, channelProperty::kPosition, records, failure))
        return false;
    channels.reserve(records.size());
    for (const ObjectRecord& record : records)
        channels.push_back(ChannelFromObject(record));
    return true;
}

bool LoadGroupRecords(std::vector<GroupRecord>& groups, std::string* failure) {
    namespace id = groupProperty;
    groups.clear();
    std::vector<ObjectRecord> records;
    if (!ReadRecordsByPosition(kGroupDatabaseName, id::kPosition, records, failure))
        return false;
    groups.reserve(records.size());
    for (const ObjectRecord& record : records) {
        // A fresh record each time, so a group stored without an id or a name gets the defaults
        // and not the previous group's values.
        GroupRecord group;
        ReadUInt16(record, id::kId, group.id);
        ReadText(record, id::kName, kTitleCapacity, group.name);
        groups.push_back(std::move(group));
    }
    return true;
}

} // namespace fv
